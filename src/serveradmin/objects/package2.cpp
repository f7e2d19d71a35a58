// DTS Package2: a stored package version's bytes, loaded from the server and saved as a file.
#include <algorithm>
#include <array>

#include "base/error.h"
#include "base/output_file.h"
#include "base/secret_memory.h"
#include "serveradmin/objects/backend.h"
#include "serveradmin/objects/layer_errors.h"

namespace vantorel {
namespace serveradmin {
namespace {

// The first eight bytes of every structured-storage (compound) file.
constexpr std::array<uint8_t, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

struct PackageVersion {
  std::string id;
  std::string versionid;
  std::string createdate;
};

// The version to load: the given id and version when both are set; else the newest
// version (greatest createdate) of the packages of that name (and that id, if set).
PackageVersion ChooseVersion(CatalogSource& source, const std::string& name, const std::string& package_id,
                             const std::string& version_id) {
  if (!package_id.empty() && !version_id.empty()) return {package_id, version_id, {}};
  catalog::TaggedResults msdb = source.ReadMsdbScope();
  auto it = msdb.find("dts_packages");
  if (it == msdb.end()) throw VError(err::kObjectNotFound, "no packages stored");
  const catalog::ResultSet& rows = it->second;
  const int c_name = rows.ColumnIndex("name");
  const int c_id = rows.ColumnIndex("id");
  const int c_version = rows.ColumnIndex("versionid");
  const int c_date = rows.ColumnIndex("createdate");
  if (c_name < 0 || c_id < 0 || c_version < 0 || c_date < 0) throw VError(kSnapshotDamaged, "dts_packages columns");
  std::optional<PackageVersion> best;
  // An exact name wins over one that differs only in letter case.
  for (bool exact : {true, false}) {
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      const std::string_view n = rows.Text(r, size_t(c_name));
      if (exact ? n != name : !SameNoCase(n, name)) continue;
      if (!package_id.empty() && !SameNoCase(rows.Text(r, size_t(c_id)), package_id)) continue;
      if (!version_id.empty() && !SameNoCase(rows.Text(r, size_t(c_version)), version_id)) continue;
      PackageVersion v{std::string(rows.Text(r, size_t(c_id))), std::string(rows.Text(r, size_t(c_version))),
                       std::string(rows.Text(r, size_t(c_date)))};
      if (!best || v.createdate > best->createdate) best = std::move(v);
    }
    if (best) break;
  }
  if (!best) throw VError(err::kObjectNotFound, "package " + name);
  return *best;
}

class PackageObject : public Package2 {
 public:
  void LoadFromSQLServer(const std::string& server, const std::string& login, const std::string& password,
                         int32_t flags, const std::string& package_password, const std::string& package_id,
                         const std::string& version_id, const std::string& package_name) override {
    (void)package_password;  // packages saved by this program carry no password of their own
    std::unique_ptr<CatalogSource> source = MakeCatalogSource();
    source->CheckFault("Package.Load:" + package_name);
    ConnectSettings settings;
    const WipeOnExit wiped(settings.password);  // the source keeps its own copy while connected
    settings.server_name = server;
    settings.application_name = "Vantorel";
    settings.trusted = (flags & 256) != 0;
    if (!settings.trusted) {
      settings.login = login;
      settings.password = password;
    }
    source->Connect(settings);
    try {
      PackageVersion v = ChooseVersion(*source, package_name, package_id, version_id);
      catalog::Bytes bytes = source->ReadPackageData(v.id, v.versionid);
      source->Close();
      bytes_ = std::move(bytes);
      name_ = package_name;
      source_ = std::move(source);  // kept for the fault checks of Save and UnInitialize
    } catch (...) {
      source->Close();
      throw;
    }
  }

  void SaveToStorageFile(const std::string& path, const std::string& owner_password,
                         const std::string& operator_password, bool reuse_passwords) override {
    (void)owner_password;
    (void)operator_password;
    (void)reuse_passwords;  // the stored bytes are written as they are
    if (!bytes_) throw VError(kPackageNotLoaded);
    source_->CheckFault("Package.Save:" + name_);
    const catalog::Bytes& b = *bytes_;
    if (b.size() < kCompoundFileSignature.size() ||
        !std::equal(kCompoundFileSignature.begin(), kCompoundFileSignature.end(), b.begin()))
      throw VError(err::kPackageWrongVersion, "package " + name_ + " is not a compound file");
    // Owner-only, never through a link, and under its name only when whole.
    WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  }

  void UnInitialize() override {
    if (source_) source_->CheckFault("Package.UnInitialize:" + name_);
    bytes_.reset();
    source_.reset();
    name_.clear();
  }

 private:
  std::unique_ptr<CatalogSource> source_;
  std::optional<catalog::Bytes> bytes_;
  std::string name_;
};

}  // namespace
}  // namespace serveradmin

std::unique_ptr<Package2> CreatePackage2() {
  serveradmin::RegisterLayerMessages();
  return std::make_unique<serveradmin::PackageObject>();
}

}  // namespace vantorel
