/*
 * Answers whether the pointer is over the UI through an installed query, and false while none is
 * set.
 */
#include "game/core/Helper.h"

namespace Veko::Core {
namespace {
std::function<bool()>& Query() {
    static std::function<bool()> q;
    return q;
}
} // namespace

bool Helper::IsPointerOverUIObject() { return Query() ? Query()() : false; }
void Helper::SetPointerOverUIQuery(std::function<bool()> query) { Query() = std::move(query); }

} // namespace Veko::Core
