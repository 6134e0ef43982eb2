#pragma once
// The states of a locomotive's functions F0 to F8, indexed by function
// number. A function is on when its state is 1; 0, or any other value, leaves
// it off.
//
// The two function groups carry the same weights in every format that sends
// them (the Arduino station's codes, the Lenz function bytes, the DCC function
// instructions): group 1 weighs F0 16 and F1 to F4 1, 2, 4, 8; group 2 weighs
// F5 to F8 1, 2, 4, 8.
#include <array>

namespace ferovia {

using FunctionStates = std::array<int, 9>;

constexpr int kLastGroup1Value = 31;
constexpr int kLastGroup2Value = 15;

inline bool functionOn(const FunctionStates& states, int function)
{
    return states.at(function) == 1;
}

// From the values as given: a state other than 0 and 1 weighs in as it is.
inline int functionGroup1Value(int f0, int f1, int f2, int f3, int f4)
{
    return 16 * f0 + f1 + 2 * f2 + 4 * f3 + 8 * f4;
}

inline int functionGroup2Value(int f5, int f6, int f7, int f8)
{
    return f5 + 2 * f6 + 4 * f7 + 8 * f8;
}

// From the states: a function counts 1 when it is on, else 0.
inline int functionGroup1Value(const FunctionStates& states)
{
    auto on = [&](int n) { return functionOn(states, n) ? 1 : 0; };
    return functionGroup1Value(on(0), on(1), on(2), on(3), on(4));
}

inline int functionGroup2Value(const FunctionStates& states)
{
    auto on = [&](int n) { return functionOn(states, n) ? 1 : 0; };
    return functionGroup2Value(on(5), on(6), on(7), on(8));
}

// The functions a group value holds, each 1 or 0: F0 to F4 of a group 1
// value, F5 to F8 of a group 2 value. The other entries are 0, and so are
// bits above the group's weights.
inline FunctionStates group1Functions(int value)
{
    FunctionStates states{};
    states[0] = (value >> 4) & 1;
    for (int n = 1; n <= 4; ++n) states[n] = (value >> (n - 1)) & 1;
    return states;
}

inline FunctionStates group2Functions(int value)
{
    FunctionStates states{};
    for (int n = 5; n <= 8; ++n) states[n] = (value >> (n - 5)) & 1;
    return states;
}

}  // namespace ferovia
