// Files and ports as Windows has them: COM names, the state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/ComPorts.h"
#include "base/StateFolder.h"

using namespace ferovia;

TEST(ComPorts, EveryNumberIsTheSystemsOwnDevice)
{
    // Through the device namespace: COM10 and above have no bare DOS name.
    EXPECT_EQ(comPortDevice(1).string(), "\\\\.\\COM1");
    EXPECT_EQ(comPortDevice(12).string(), "\\\\.\\COM12");
    EXPECT_EQ(describeComPort(4), "COM4");
}

TEST(StateFolder, IsInTheUsersLocalApplicationData)
{
    const wchar_t* before = ::_wgetenv(L"LOCALAPPDATA");
    const std::wstring kept = before ? before : L"";
    ASSERT_EQ(::_wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\Hélène\\AppData\\Local"), 0);
    EXPECT_EQ(userStateFolder(), std::filesystem::path(L"C:\\Users\\Hélène\\AppData\\Local\\ferovia"));
    ::_wputenv_s(L"LOCALAPPDATA", kept.c_str());
}
