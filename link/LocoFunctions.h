#pragma once
// The states of a locomotive's functions F0 to F8, indexed by function
// number. A function is on when its state is 1; 0, or any other value, leaves
// it off.
#include <array>

namespace ferovia {

using FunctionStates = std::array<int, 9>;

inline bool functionOn(const FunctionStates& states, int function)
{
    return states.at(function) == 1;
}

}  // namespace ferovia
