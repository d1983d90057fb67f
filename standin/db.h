#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace skev {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A prepared statement. Every value reaches SQL through a bound parameter.
class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt();
    Stmt(Stmt&& other) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& operator=(Stmt&&) = delete;

    template <std::integral T> void bind(int index, T value) { bindInt(index, static_cast<int64_t>(value)); }
    void bind(int index, std::string_view value);
    void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
    void bind(int index, const char* value) { bind(index, std::string_view(value)); }
    void bind(int index, std::nullptr_t);
    void bind(int index, const std::optional<int64_t>& value);

    template <class... Args> void bindAll(const Args&... args) {
        int index = 1;
        (bind(index++, args), ...);
    }

    // True while a row is available.
    bool step();
    void run();
    void reset();

    int64_t i64(int column) const;
    std::string text(int column) const;
    // The text of a column until the next step.
    std::string_view textView(int column) const;
    bool isNull(int column) const;

private:
    void bindInt(int index, int64_t value);
    void check(int rc) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
public:
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql);

    template <class... Args> Stmt query(std::string_view sql, const Args&... args) {
        Stmt stmt(db_, sql);
        stmt.bindAll(args...);
        return stmt;
    }
    template <class... Args> void run(std::string_view sql, const Args&... args) {
        query(sql, args...).run();
    }
    template <class... Args> std::optional<int64_t> scalar(std::string_view sql, const Args&... args) {
        Stmt stmt = query(sql, args...);
        if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
        return stmt.i64(0);
    }

    int64_t lastInsertId() const;
    int changes() const;

    // One connection serves all request threads; each request holds this lock for its work.
    std::mutex& mutex() { return mutex_; }

private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

// Rolls back unless committed, so a failed request leaves the data as it was.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    void commit();

private:
    Db& db_;
    bool done_ = false;
};

void createSchema(Db& db);

} // namespace skev
