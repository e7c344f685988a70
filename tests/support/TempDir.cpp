/*
 * Creates the folder in the constructor and deletes it in the destructor.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace TestSupport {

TempDir::TempDir(const std::string& tag) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("skidlark-" + tag + "-XXXXXX")).string();
    // mkdtemp rewrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
    m_path = buf.data();
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace TestSupport
