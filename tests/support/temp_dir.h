// A fresh folder under the system's temporary folder, removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vltest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vltest-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX with a unique name and creates that folder; on
        // failure path_ is left empty.
        char* made = mkdtemp(tmpl.data());
        path_ = made ? std::string(made) : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        // An empty path means creation failed, so nothing is removed; removal errors are swallowed
        // through ec.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace vltest
