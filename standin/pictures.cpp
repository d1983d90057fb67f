/*
 * Stores picture bytes as files in the data directory's pictures folder and keeps their size and
 * creation time as a row in the pictures table. add inserts the row first and names the file after
 * the row's id. The database therefore assigns the ids, and read finds a file from the id alone.
 */
#include "pictures.h"

#include <fstream>
#include <iterator>

namespace skev {

PictureStore::PictureStore(std::filesystem::path dataDir)
    : dir_(std::move(dataDir) / "pictures") {
    std::filesystem::create_directories(dir_);
}

std::filesystem::path PictureStore::fileFor(int64_t id) const {
    return dir_ / (std::to_string(id) + ".jpg");
}

int64_t PictureStore::add(Db& db, const std::string& jpeg, int width, int height, int64_t now) {
    db.run("INSERT INTO pictures(width, height, created) VALUES(?, ?, ?)", width, height, now);
    // The file name comes from this id, so the row must exist before the file is written.
    int64_t id = db.lastInsertId();
    // Written beside and renamed, so a reader never sees half a file.
    auto target = fileFor(id);
    auto temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
        if (!out) throw DbError("cannot write picture " + std::to_string(id));
    }
    std::filesystem::rename(temporary, target);
    return id;
}

std::optional<std::string> PictureStore::read(int64_t id) const {
    std::ifstream in(fileFor(id), std::ios::binary);
    // A missing or unreadable file yields nullopt, not an exception.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace skev
