// The source of the targets that only make the test programs' precompiled
// headers (tests/CMakeLists.txt): nothing of its own.
