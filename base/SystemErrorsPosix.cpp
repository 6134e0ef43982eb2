// On Linux the system's error numbers are errno numbers, whatever the category.
#include "base/SystemErrors.h"

namespace ferovia {

std::string systemErrorText(const std::error_code& error)
{
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    return error.message();
}

}  // namespace ferovia
