#pragma once

#include "db.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace skev {

// Picture files live in DIR/pictures, named only by their database id.
class PictureStore {
public:
    explicit PictureStore(std::filesystem::path dataDir);

    int64_t add(Db& db, const std::string& jpeg, int width, int height, int64_t now);
    std::optional<std::string> read(int64_t id) const;

private:
    std::filesystem::path fileFor(int64_t id) const;

    std::filesystem::path dir_;
};

} // namespace skev
