// What Azure SQL Managed Instance refuses of a batch, for the TDS test server's emulation of
// that service (EngineEdition 8).
//
// The service runs the box engine's T-SQL but leaves out what would reach the machine it runs
// on or the parts it manages itself. Written from its documented T-SQL differences from SQL
// Server, independently of what the program's scripter leaves out (so that a test sending the
// program's scripts here checks the one against the other): CREATE DATABASE with files,
// filegroups, CONTAINMENT, WITH, FOR ATTACH or AS SNAPSHOT OF; ALTER DATABASE ... SET of the
// options it keeps to itself; ADD FILE with a FILENAME, ADD LOG FILE, MODIFY FILE with a new
// name or path; FILESTREAM data, filegroups and FileTables; backup devices and backups to a disk or tape; Windows
// logins; the sp_configure options, extended procedures and Agent features it lacks (alerts, proxies, pager and net
// send notifications, command shell and other unsupported job steps, Agent properties); assemblies and certificates
// from files, cryptographic providers and mirroring endpoints.
//
// Strings (but for the option names and job step subsystems they give) and comments are passed
// over; a batch is refused whole, before any of it runs, as a statement that does not compile.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tds_reply.h"

namespace vantorel::tds {

// The messages the service sends for the first statement of `batch` it refuses; nullopt when
// it refuses none. ALTER DATABASE ... SET fails with 5008 and 5069, as the service's does;
// for the others the service's own number is not documented, and 40517 (Azure's "Keyword or
// statement option ... is not supported") stands for it.
std::optional<std::vector<ServerMessage>> ManagedInstanceRefusal(std::string_view batch);

}  // namespace vantorel::tds
