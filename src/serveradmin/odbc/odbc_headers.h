// The ODBC API's C headers, in the order every platform accepts.
//
// On Windows <sql.h> relies on the types of <windows.h> (DWORD, HWND, INT64) without
// including it, so every source of the ODBC layer includes the API through this header.
#pragma once

// clang-format off
#if defined(_WIN32)
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>
// clang-format on
