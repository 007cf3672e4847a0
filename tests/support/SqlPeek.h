#pragma once
// A look into a database file from outside the plug-in: raw SQLite on a
// read-only connection of its own, as another program would read it.

#include <string>

// text as UTF-8, as SQLite and the test's messages take it.
std::string Utf8(const std::wstring& text);

// The first column of the first row of sql on the file at path, as UTF-8
// text: "(null)" for null, "" when there is no row or the query fails.
std::string ConsultaSql(const std::wstring& path, const std::string& sql);

// Runs sql on the file at path through a connection of its own, as another
// program would; the error text, or "" when it ran.
std::string EjecutaSql(const std::wstring& path, const std::string& sql);
