#include "db.h"

namespace skev {

Stmt::Stmt(sqlite3* db, std::string_view sql)
    : db_(db) {
    // Only the first statement in sql is compiled. On failure this throws before the destructor
    // can run, and sqlite3_prepare_v2 leaves stmt_ null.
    check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

Stmt::~Stmt() {
    // Finalizing a null handle, as a move leaves behind, does nothing.
    sqlite3_finalize(stmt_);
}

Stmt::Stmt(Stmt&& other) noexcept
    : db_(other.db_)
    , stmt_(other.stmt_) {
    // Clearing the source keeps the moved-from destructor from finalizing the statement a second
    // time; Db::query relies on this to return a Stmt by value.
    other.stmt_ = nullptr;
}

void Stmt::check(int rc) const {
    // The error text is read from the connection, so it describes the latest failure on it.
    if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
}

void Stmt::bindInt(int index, int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
}

void Stmt::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string or view can be
    // bound and then go away.
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

void Stmt::bind(int index, std::nullptr_t) {
    check(sqlite3_bind_null(stmt_, index));
}

// An empty optional binds SQL NULL, as for a member with no last_logon.
void Stmt::bind(int index, const std::optional<int64_t>& value) {
    if (value)
        bindInt(index, *value);
    else
        bind(index, nullptr);
}

// Any result other than a row or completion throws, e.g. SQLITE_BUSY once the busy timeout runs
// out.
bool Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(sqlite3_errmsg(db_));
}

void Stmt::run() {
    // Steps until done and discards any rows; meant for statements whose results are not needed.
    while (step()) {
    }
}

void Stmt::reset() {
    // Clearing the bindings as well means a reused statement starts with every parameter NULL, not
    // with the previous values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t Stmt::i64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string_view Stmt::textView(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    // A NULL column gives an empty view, the same as empty text; use isNull to tell them apart.
    return p ? std::string_view(reinterpret_cast<const char*>(p),
                                static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string_view();
}

std::string Stmt::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

bool Stmt::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// Opens read-write in serialized threading mode and creates the file if it is missing.
Db::Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so that handle is closed here; a
        // null handle means allocation itself failed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open " + path + ": " + message);
    }
    // Waits up to 5000 ms on a locked database before a statement reports busy. The negative
    // cache_size below is in KiB, so 64 MiB.
    sqlite3_busy_timeout(db_, 5000);
    // The cache holds a demo database with tens of thousands of messages whole (the default, 2 MB, has a
    // large listing read every page again).
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA "
         "cache_size=-65536;");
}

Db::~Db() {
    sqlite3_close(db_);
}

void Db::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it.
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DbError(text);
    }
}

// Both values belong to the connection. With one connection shared by threads, they mean something
// only while the caller still holds the Db mutex from its own statement.
int64_t Db::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Db::changes() const {
    return sqlite3_changes(db_);
}

Transaction::Transaction(Db& db)
    : db_(db) {
    // IMMEDIATE takes the write lock at once, so a competing writer fails here, after the busy
    // timeout, rather than partway through its work.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Errors are swallowed because a destructor that throws during stack unwinding would terminate
    // the program.
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DbError&) {
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT succeeds; if COMMIT throws, the destructor still tries ROLLBACK.
    done_ = true;
}

void createSchema(Db& db) {
    // Every statement uses IF NOT EXISTS, so on an existing database this creates only what is
    // missing and alters no existing table.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pictures(
    id INTEGER PRIMARY KEY, width INTEGER NOT NULL, height INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS members(
    id INTEGER PRIMARY KEY,
    authcode_digest TEXT UNIQUE,
    nic TEXT NOT NULL DEFAULT '', fname TEXT NOT NULL DEFAULT '', lname TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '',
    tags TEXT NOT NULL DEFAULT '',
    profile TEXT NOT NULL DEFAULT '',
    joined INTEGER NOT NULL,
    last_logon INTEGER,
    always_online INTEGER NOT NULL DEFAULT 0,
    preview_picture INTEGER REFERENCES pictures(id));
CREATE TABLE IF NOT EXISTS renumbered(old_id INTEGER PRIMARY KEY, new_id INTEGER NOT NULL REFERENCES members(id));
CREATE TABLE IF NOT EXISTS sessions(
    digest TEXT PRIMARY KEY, member INTEGER NOT NULL REFERENCES members(id),
    created INTEGER NOT NULL, last_used INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_member ON sessions(member, last_used);
CREATE TABLE IF NOT EXISTS folders(
    id INTEGER PRIMARY KEY, member INTEGER NOT NULL REFERENCES members(id), name TEXT NOT NULL,
    builtin INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS folders_member ON folders(member, id);
-- Each message has one place in the recipient's mailbox (r_box) and one in the sender's (s_box):
-- 'inbox' or 'sent' (home), 'star', 'fave', 'folder' (with r_folder/s_folder) or 'gone' (deleted).
CREATE TABLE IF NOT EXISTS messages(
    id INTEGER PRIMARY KEY,
    sender INTEGER NOT NULL, recipient INTEGER NOT NULL,
    created INTEGER NOT NULL, content TEXT NOT NULL, preview TEXT NOT NULL,
    opened INTEGER NOT NULL DEFAULT 0, replied INTEGER NOT NULL DEFAULT 0, revoked INTEGER NOT NULL DEFAULT 0,
    irt INTEGER,
    r_box TEXT NOT NULL DEFAULT 'inbox', r_folder INTEGER,
    s_box TEXT NOT NULL DEFAULT 'sent', s_folder INTEGER);
CREATE INDEX IF NOT EXISTS messages_recipient_box ON messages(recipient, r_box, created);
-- The unread messages of an inbox, which every poll asks for, without reading every message of it.
CREATE INDEX IF NOT EXISTS messages_unread ON messages(recipient, r_box, opened, created);
CREATE INDEX IF NOT EXISTS messages_sender_box ON messages(sender, s_box, created);
CREATE INDEX IF NOT EXISTS messages_pair ON messages(sender, recipient, created);
CREATE TABLE IF NOT EXISTS notes(
    owner INTEGER NOT NULL, about INTEGER NOT NULL, text TEXT NOT NULL, PRIMARY KEY(owner, about));
CREATE TABLE IF NOT EXISTS visits(
    visitor INTEGER NOT NULL, visited INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(visitor, visited));
CREATE INDEX IF NOT EXISTS visits_visited ON visits(visited, at);
CREATE TABLE IF NOT EXISTS photos(
    id INTEGER PRIMARY KEY, member INTEGER NOT NULL REFERENCES members(id),
    picture INTEGER NOT NULL REFERENCES pictures(id), caption TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS photos_member ON photos(member, id);
CREATE TABLE IF NOT EXISTS events(
    id INTEGER PRIMARY KEY, title TEXT NOT NULL, eventstart TEXT NOT NULL, eventend TEXT NOT NULL DEFAULT '',
    time TEXT NOT NULL DEFAULT '', finish TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '', location TEXT NOT NULL DEFAULT '',
    img TEXT NOT NULL DEFAULT '', picture INTEGER REFERENCES pictures(id));
)sql");
}

} // namespace skev
