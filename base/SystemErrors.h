#pragma once
// The system's errors in French words, as the messages give their cause:
// "Impossible d'écrire le fichier « f1.txt » (création : plus de place sur le
// disque)." One table holds the errors a user meets with files, folders and
// ports; an error outside it keeps the system's own text. Nothing throws.
#include <string>
#include <system_error>

namespace ferovia {

// The words for an error number of the C library (errno), lower case, without
// a full stop: "accès refusé".
std::string systemErrorText(int errorNumber);

// The same for an error of the standard library or of the system: the generic
// category holds errno numbers; the system category holds errno numbers on
// Linux and the numbers of GetLastError on Windows, each read as the errno it
// stands for.
std::string systemErrorText(const std::error_code& error);

}  // namespace ferovia
