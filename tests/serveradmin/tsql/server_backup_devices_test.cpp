// Backup devices: the device type, the physical name, the guarded drop, devices that
// sp_addumpdevice cannot make.
#include <gtest/gtest.h>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;

catalog::BackupDevice Device(std::string name, int32_t type, std::optional<std::string> path) {
  catalog::BackupDevice d;
  d.name = std::move(name);
  d.type = type;
  d.type_desc = type == 2 ? "DISK" : type == 5 ? "TAPE" : type == 7 ? "VIRTUAL_DEVICE" : "URL";
  d.physical_name = std::move(path);
  return d;
}

std::string Script(const catalog::BackupDevice& d, int32_t type = ScriptType::Common) {
  catalog::Server server;
  server.backup_devices.push_back(d);
  ServerScripter s(server);
  return s.ScriptBackupDevice(server.backup_devices[0], type, 0);
}

TEST(BackupDeviceScriptTest, DiskDeviceGolden) {
  EXPECT_EQ(Script(Device("Nightly's", 2, "D:\\Backup\\O'Brien.bak")),
            Crlf("-- Backup device: [Nightly's]\n"
                 "IF EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Nightly''s')\n"
                 "    EXEC master.dbo.sp_dropdevice @logicalname = N'Nightly''s';\n"
                 "GO\n"
                 "IF NOT EXISTS (SELECT * FROM sys.backup_devices WHERE name = N'Nightly''s')\n"
                 "    EXEC master.dbo.sp_addumpdevice @devtype = N'disk', @logicalname = N'Nightly''s', "
                 "@physicalname = N'D:\\Backup\\O''Brien.bak';\n"
                 "GO\n"));
}

TEST(BackupDeviceScriptTest, TapeAndBits) {
  const auto tape = Device("Tape0", 5, "\\\\.\\TAPE0");
  EXPECT_NE(Script(tape).find("@devtype = N'tape', @logicalname = N'Tape0', @physicalname = N'\\\\.\\TAPE0';"),
            std::string::npos);
  const std::string no_drops = Script(tape, ScriptType::Common & ~ScriptType::Drops);
  EXPECT_EQ(no_drops.find("sp_dropdevice"), std::string::npos);
  EXPECT_NE(no_drops.find("sp_addumpdevice"), std::string::npos);
  const std::string no_create = Script(tape, ScriptType::Common & ~ScriptType::PrimaryObject);
  EXPECT_EQ(no_create.find("sp_addumpdevice"), std::string::npos);
  EXPECT_NE(no_create.find("sp_dropdevice"), std::string::npos);
  EXPECT_EQ(Script(tape, ScriptType::Common & ~ScriptType::IncludeHeaders).find("-- "), std::string::npos);
}

TEST(BackupDeviceScriptTest, DevicesThatCannotBeMadeAreLeftAlone) {
  for (const auto& d : {Device("vd", 7, "vd0"), Device("blob", 9, "https://x/y.bak"), Device("lost", 2, {})}) {
    SCOPED_TRACE(d.name);
    const std::string text = Script(d);
    EXPECT_EQ(text.find("EXEC master.dbo.sp_dropdevice"), std::string::npos);
    EXPECT_EQ(text.find("EXEC master.dbo.sp_addumpdevice"), std::string::npos);
    EXPECT_NE(text.find("this script neither drops nor creates it."), std::string::npos);
  }
}

TEST(BackupDeviceScriptTest, OrderIsByName) {
  catalog::Server server;
  for (const char* n : {"b", "B", "a"}) server.backup_devices.push_back(Device(n, 2, "x"));
  ServerScripter s(server);
  EXPECT_EQ(s.BackupDeviceOrder(), (std::vector<size_t>{1, 2, 0}));
}

}  // namespace
}  // namespace vantorel::tsql
