#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it when
// the object goes out of scope, also when the test fails or throws on the way.
#include <filesystem>
#include <string>

namespace TestSupport {

class TempDir {
public:
    // The folder is named skidlark-<tag>-XXXXXX; throws when it cannot be made.
    explicit TempDir(const std::string& tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::filesystem::path fsPath() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace TestSupport
