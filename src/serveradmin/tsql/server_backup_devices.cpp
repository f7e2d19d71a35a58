// Backup devices: sp_addumpdevice with the device type and physical name, after a guarded
// sp_dropdevice (which leaves the device's files alone).
#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

std::string ServerScripter::ScriptBackupDevice(const catalog::BackupDevice& device, int32_t script_type,
                                               int32_t option2) const {
  const ServerOptions o(script_type, option2);
  ScriptBuilder b;
  Header(b, o, "Backup device", device.name);
  const std::string exists = fmt::format("SELECT * FROM sys.backup_devices WHERE name = {}", L(device.name));
  const char* devtype = Is(device.type, catalog::BackupDeviceType::kDisk)   ? "disk"
                        : Is(device.type, catalog::BackupDeviceType::kTape) ? "tape"
                                                                            : nullptr;
  if (devtype == nullptr || !device.physical_name) {
    // sp_addumpdevice knows disks and tapes only; a device of another kind, or one whose
    // path could not be read, is left as it is.
    if (devtype == nullptr)
      b.Comment(fmt::format("Backup device {} is of type {} ({}), which sp_addumpdevice cannot create:", Q(device.name),
                            device.type, device.type_desc));
    else
      b.Comment(fmt::format("The physical name of backup device {} could not be read:", Q(device.name)));
    b.Comment("this script neither drops nor creates it.");
    return b.Finish();
  }
  if (o.drops) {
    b.Line(fmt::format("IF EXISTS ({})", exists));
    b.Line(fmt::format("    EXEC master.dbo.sp_dropdevice @logicalname = {};", L(device.name)));
    b.Go();
  }
  if (o.primary) {
    b.Line(fmt::format("IF NOT EXISTS ({})", exists));
    b.Line(
        fmt::format("    EXEC master.dbo.sp_addumpdevice @devtype = N'{}', @logicalname = {}, "
                    "@physicalname = {};",
                    devtype, L(device.name), L(*device.physical_name)));
    b.Go();
  }
  return b.Finish();
}

}  // namespace vantorel::tsql
