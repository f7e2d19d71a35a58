// The front objects build the model through the catalog builder, whatever the source.
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/objects/front_objects.h"

namespace vantorel::serveradmin {

ModelBuilder CatalogModelBuilder() {
  ModelBuilder b;
  b.build_server = [](const catalog::TaggedResults& server, const catalog::TaggedResults& msdb) {
    return catalog::BuildServerModel(server, msdb);
  };
  b.build_contents = [](const catalog::Server& server, const catalog::Database& database,
                        catalog::TaggedResults&& rows) {
    return catalog::BuildDatabaseContents(server, database, std::move(rows));
  };
  return b;
}

}  // namespace vantorel::serveradmin
