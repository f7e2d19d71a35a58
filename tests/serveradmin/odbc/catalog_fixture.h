// Small served catalogs for the live tests: rows of the declared shape of each catalog
// query, made up by column type, and a TestPeer answering them.
#pragma once

#include <memory>
#include <string>

#include "catalog_responder.h"
#include "serveradmin/model/catalog_queries.h"
#include "test_peer.h"

namespace vantorel::livetest {

// `rows` rows for the tag's declared columns: integers count up from `seed`, text is
// "<column><n>" with a few non-ASCII letters, datetimes are fixed, binaries a few bytes.
inline catalog::ResultSet MadeUpRows(const std::string& tag, size_t rows, int seed = 1) {
  const catalog::CatalogQuery* q = catalog::FindCatalogQuery(16, tag);
  catalog::ResultSet out(q->columns);
  for (size_t r = 0; r < rows; ++r) {
    const int n = seed + static_cast<int>(r);
    for (const auto& c : q->columns) {
      switch (c.type) {
        case catalog::ColumnType::kInt:
        case catalog::ColumnType::kBigint:
          out.AppendInt(n);
          break;
        case catalog::ColumnType::kBit:
          out.AppendInt(n % 2);
          break;
        case catalog::ColumnType::kNvarchar:
        case catalog::ColumnType::kNvarcharMax:
          if (n % 5 == 0)
            out.AppendNull();
          else
            out.AppendText(c.name + "ü" + std::to_string(n));
          break;
        case catalog::ColumnType::kDatetime:
          out.AppendText("2023-04-0" + std::to_string(1 + n % 9) + "T12:34:56.790");
          break;
        case catalog::ColumnType::kVarbinaryMax:
          out.AppendBytes(std::string("\x01\x00\xfe", 3) + static_cast<char>(n & 0xFF));
          break;
      }
    }
  }
  return out;
}

// One row whose first column holds v and the others NULL (server_version: a box server of
// that major version, as one read before the offering's columns were added).
inline catalog::ResultSet OneInt(const std::string& tag, int64_t v) {
  catalog::ResultSet out(catalog::FindCatalogQuery(16, tag)->columns);
  out.AppendInt(v);
  for (size_t c = 1; c < out.ColumnCount(); ++c) out.AppendNull();
  return out;
}

// A TestPeer whose requests go to a CatalogResponder.
class CatalogPeer {
 public:
  explicit CatalogPeer(tds::ServedCatalog catalog, tds::ServerOptions options = {})
      : responder_(std::make_shared<tds::CatalogResponder>(Checked(std::move(catalog)))), peer_(std::move(options)) {
    auto r = responder_;
    peer_.On("", [r](const tds::Request& req) { return r->Answer(req); });
  }
  // Every live test reads through the column check of the documented catalog.
  static tds::ServedCatalog Checked(tds::ServedCatalog catalog) {
    if (!catalog.documented)
      catalog.documented = std::shared_ptr<const catalogdoc::DocumentedColumns>(
          &catalogdoc::DocumentedColumns::Default(), [](const catalogdoc::DocumentedColumns*) {});
    return catalog;
  }
  TestPeer& Peer() { return peer_; }
  tds::TdsServer& Server() { return peer_.Server(); }
  tds::CatalogResponder& Responder() { return *responder_; }

 private:
  std::shared_ptr<tds::CatalogResponder> responder_;
  TestPeer peer_;
};

}  // namespace vantorel::livetest
