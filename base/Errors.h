#pragma once
// An error the user can act on: its text is French and says what went wrong
// and where (file, record, field, port). Every layer throws it; the windows and
// the command line show what() as it stands. The text is set in French
// typography on the way in (frenchSpacing): the space before : ; ! ? » and
// after « becomes non-breaking, whoever composed the message.
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/FrenchText.h"

namespace ferovia {

class UserError : public std::runtime_error {
public:
    explicit UserError(std::string_view text) : std::runtime_error(frenchSpacing(text)) {}
};

// A port that cannot be opened because another program, or another operation
// of this one, holds it open: whoever holds it goes on with it.
class PortHeldError : public UserError {
public:
    using UserError::UserError;
};

}  // namespace ferovia
