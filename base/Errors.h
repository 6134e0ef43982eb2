#pragma once
// An error the user can act on: its text is French and says what went wrong
// and where (file, record, field, port). Every layer throws it; the windows and
// the command line show what() as it stands.
#include <stdexcept>
#include <string>

namespace ferovia {

class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ferovia
