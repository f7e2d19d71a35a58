// XML and spatial indexes, and compression that differs between partitions: the statements
// a table's script writes for them, and the notes where it cannot.
#include <gtest/gtest.h>

#include <functional>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

catalog::Index MakeIndex(int32_t id, std::string name, int32_t type, std::vector<int32_t> columns) {
  catalog::Index ix;
  ix.index_id = id;
  ix.name = std::move(name);
  ix.type = type;
  ix.type_desc = type == 3 ? "XML" : type == 4 ? "SPATIAL" : type == 1 ? "CLUSTERED" : "NONCLUSTERED";
  ix.data_space_id = 1;
  int32_t n = 0;
  for (int32_t c : columns) ix.columns.push_back({++n, c, type == 3 || type == 4 ? 1 : n, 0, false, false});
  return ix;
}

// A selective XML index on [body] with a namespace and paths of each kind: typed with a
// length and SINGLETON, AS SQL, node(), an inferred type, and AS SQL with a length.
catalog::Index SelectiveIndex(int32_t id) {
  catalog::Index ix = MakeIndex(id, "SXI", 3, {2});
  ix.xml_index_type = 2;
  ix.selective_namespaces.push_back({false, "urn:x'y", "h"});
  catalog::SelectiveXmlPath title;
  title.path_id = 1;
  title.path = "/h:doc/h:title";
  title.name = "title";
  title.xquery_type_description = "xs:string";
  title.is_xquery_type_inferred = false;
  title.xquery_max_length = 200;
  title.is_xquery_max_length_inferred = false;
  title.is_singleton = true;
  catalog::SelectiveXmlPath amount;
  amount.path_id = 2;
  amount.path = "/h:doc/h:amount";
  amount.name = "amount";
  amount.path_type = 1;
  amount.sql_type_name = "decimal";
  amount.max_length = 9;
  amount.precision = 10;
  amount.scale = 2;
  catalog::SelectiveXmlPath note;
  note.path_id = 3;
  note.path = "/h:doc/h:note";
  note.name = "note";
  note.is_node = true;
  catalog::SelectiveXmlPath any;
  any.path_id = 4;
  any.path = "/h:doc/h:any";
  any.name = "any";
  any.xquery_max_length = 4000;  // inferred: not written
  catalog::SelectiveXmlPath code;
  code.path_id = 5;
  code.path = "/h:doc/@code";
  code.name = "code";
  code.path_type = 1;
  code.sql_type_name = "nvarchar";
  code.max_length = 40;
  code.is_singleton = true;
  ix.selective_paths = {title, amount, note, any, code};
  return ix;
}

// A table with a clustered key, an xml column and a geometry column.
catalog::Table& Docs(DbFixture& f) {
  auto& t = f.AddTable("Docs", {DbFixture::Col(1, "id", "int", 4, false), DbFixture::Col(2, "body", "xml", -1),
                                DbFixture::Col(3, "shape", "geometry", -1)});
  f.AddKey(t, "PK_Docs", {1});
  return t;
}

struct Case {
  const char* name;
  std::function<void(DbFixture&, catalog::Table&)> build;
  std::vector<const char*> expected;  // in this order in the table's script
  const char* absent = "";            // never in the script
  int major = 16;                     // the server's version
};

TEST(IndexKinds, XmlAndSpatialIndexesAndCompressionByPartition) {
  const Case cases[] = {
      {"primary and secondary XML indexes, the secondaries after their primary",
       [](DbFixture&, catalog::Table& t) {
         auto path = MakeIndex(2, "SXML_path", 3, {2});
         path.using_xml_index_id = 4;
         path.secondary_type_desc = "PATH";
         t.indexes.push_back(path);
         auto value = MakeIndex(3, "SXML_value", 3, {2});
         value.using_xml_index_id = 4;
         value.secondary_type_desc = "VALUE";
         value.fill_factor = 80;
         t.indexes.push_back(value);
         auto primary = MakeIndex(4, "PXML", 3, {2});
         primary.is_padded = true;
         primary.allow_page_locks = false;
         t.indexes.push_back(primary);
       },
       {"CREATE PRIMARY XML INDEX [PXML] ON [dbo].[Docs] ([body]) WITH (PAD_INDEX = ON, ALLOW_ROW_LOCKS = ON, "
        "ALLOW_PAGE_LOCKS = OFF);",
        "CREATE XML INDEX [SXML_path] ON [dbo].[Docs] ([body]) USING XML INDEX [PXML] FOR PATH WITH (PAD_INDEX = OFF, "
        "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);",
        "CREATE XML INDEX [SXML_value] ON [dbo].[Docs] ([body]) USING XML INDEX [PXML] FOR VALUE WITH (PAD_INDEX = "
        "OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, FILLFACTOR = 80);"}},
      {"a property XML index whose primary is not in the catalog read",
       [](DbFixture&, catalog::Table& t) {
         auto prop = MakeIndex(2, "SXML_prop", 3, {2});
         prop.using_xml_index_id = 9;
         prop.secondary_type_desc = "PROPERTY";
         t.indexes.push_back(prop);
       },
       {"-- XML index [SXML_prop] is not scripted: the catalog read does not say what kind it is; re-create it by "
        "hand."},
       "CREATE XML INDEX"},
      {"a selective XML index",
       [](DbFixture&, catalog::Table& t) {
         auto sxi = MakeIndex(2, "SXI", 3, {2});
         sxi.xml_index_type = 2;
         t.indexes.push_back(sxi);
       },
       {"-- Index [SXI] is a selective XML index: it is NOT scripted; re-create it by hand."},
       "XML INDEX [SXI]"},
      {"a selective XML index with a namespace and its paths, its secondary after it",
       [](DbFixture&, catalog::Table& t) {
         auto secondary = MakeIndex(2, "SXI_title", 3, {2});
         secondary.xml_index_type = 3;
         secondary.using_xml_index_id = 3;
         secondary.xml_path_id = 1;
         t.indexes.push_back(secondary);
         auto sxi = SelectiveIndex(3);
         sxi.fill_factor = 70;
         t.indexes.push_back(sxi);
       },
       {"CREATE SELECTIVE XML INDEX [SXI] ON [dbo].[Docs] ([body]) WITH XMLNAMESPACES (N'urn:x''y' AS [h]) FOR "
        "([title] = N'/h:doc/h:title' AS XQUERY N'xs:string' MAXLENGTH(200) SINGLETON, [amount] = N'/h:doc/h:amount' "
        "AS SQL decimal(10, 2), [note] = N'/h:doc/h:note' AS XQUERY 'node()', [any] = N'/h:doc/h:any', [code] = "
        "N'/h:doc/@code' AS SQL nvarchar(20) SINGLETON) WITH (PAD_INDEX = OFF, ALLOW_ROW_LOCKS = ON, "
        "ALLOW_PAGE_LOCKS = ON, FILLFACTOR = 70);",
        "CREATE XML INDEX [SXI_title] ON [dbo].[Docs] ([body]) USING XML INDEX [SXI] FOR ([title]) WITH (PAD_INDEX = "
        "OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON);"},
       "NOT scripted"},
      {"a selective XML index read before its paths were, and its secondary",
       [](DbFixture& f, catalog::Table& t) {
         f.c().selective_xml_read = false;
         t.indexes.push_back(SelectiveIndex(2));
         auto secondary = MakeIndex(3, "SXI_title", 3, {2});
         secondary.xml_index_type = 3;
         secondary.using_xml_index_id = 2;
         secondary.xml_path_id = 1;
         t.indexes.push_back(secondary);
       },
       {"-- Index [SXI] is a selective XML index: it is NOT scripted; re-create it by hand.",
        "-- Index [SXI_title] is a selective XML index: it is NOT scripted; re-create it by hand."},
       "XML INDEX [SXI"},
      {"a selective XML index with a default namespace, which its statement cannot declare, and its secondary",
       [](DbFixture&, catalog::Table& t) {
         auto sxi = SelectiveIndex(2);
         sxi.selective_namespaces.push_back({true, "urn:default", std::nullopt});
         t.indexes.push_back(sxi);
         auto secondary = MakeIndex(3, "SXI_title", 3, {2});
         secondary.xml_index_type = 3;
         secondary.using_xml_index_id = 2;
         secondary.xml_path_id = 1;
         t.indexes.push_back(secondary);
       },
       {"-- Index [SXI] is a selective XML index: it is NOT scripted; re-create it by hand.",
        "-- Index [SXI_title] is a selective XML index: it is NOT scripted; re-create it by hand."},
       "XML INDEX [SXI"},
      {"a selective XML index with a typed path whose type the catalog read lacks",
       [](DbFixture&, catalog::Table& t) {
         auto sxi = SelectiveIndex(2);
         sxi.selective_paths[0].xquery_type_description.reset();
         t.indexes.push_back(sxi);
       },
       {"-- Index [SXI] is a selective XML index: it is NOT scripted; re-create it by hand."},
       "CREATE SELECTIVE"},
      {"a secondary selective XML index on a path its primary does not have",
       [](DbFixture&, catalog::Table& t) {
         t.indexes.push_back(SelectiveIndex(2));
         auto secondary = MakeIndex(3, "SXI_other", 3, {2});
         secondary.xml_index_type = 3;
         secondary.using_xml_index_id = 2;
         secondary.xml_path_id = 9;
         t.indexes.push_back(secondary);
       },
       {"CREATE SELECTIVE XML INDEX [SXI] ON [dbo].[Docs] ([body])",
        "-- Index [SXI_other] is a selective XML index: it is NOT scripted; re-create it by hand."},
       "XML INDEX [SXI_other] ON"},
      {"an XML index read before the kinds of XML indexes were",
       [](DbFixture& f, catalog::Table& t) {
         f.c().xml_indexes_read = false;
         t.indexes.push_back(MakeIndex(2, "PXML", 3, {2}));
       },
       {"-- XML index [PXML] is not scripted: the catalog read does not say what kind it is"},
       "CREATE PRIMARY XML INDEX"},
      {"a primary XML index of 2012, whose catalog read cannot tell it from a selective one",
       [](DbFixture&, catalog::Table& t) { t.indexes.push_back(MakeIndex(2, "PXML", 3, {2})); },
       {"-- XML index [PXML] is not scripted: on this version a primary XML index cannot be told from a selective "
        "one; re-create it by hand."},
       "CREATE PRIMARY XML INDEX",
       11},
      {"a primary XML index of 2008, which has no selective ones",
       [](DbFixture&, catalog::Table& t) { t.indexes.push_back(MakeIndex(2, "PXML", 3, {2})); },
       {"CREATE PRIMARY XML INDEX [PXML] ON [dbo].[Docs] ([body])"},
       "",
       10},
      {"a geometry grid index with its bounding box, grids and cells",
       [](DbFixture&, catalog::Table& t) {
         auto sp = MakeIndex(2, "SIX_shape", 4, {3});
         sp.tessellation = catalog::SpatialTessellation{"GEOMETRY_GRID",
                                                        "0.0000000000000000e+000",
                                                        "-1.5000000000000000e+001",
                                                        "5.0000000000000000e+002",
                                                        "2.0000000000000000e+002",
                                                        "LOW",
                                                        "MEDIUM",
                                                        "HIGH",
                                                        "HIGH",
                                                        16};
         sp.fill_factor = 90;
         sp.data_compression_desc = "PAGE";
         t.indexes.push_back(sp);
       },
       {"SET ANSI_WARNINGS ON",
        "CREATE SPATIAL INDEX [SIX_shape] ON [dbo].[Docs] ([shape]) USING GEOMETRY_GRID WITH (BOUNDING_BOX = "
        "(0.0000000000000000e+000, -1.5000000000000000e+001, 5.0000000000000000e+002, 2.0000000000000000e+002), "
        "GRIDS = (LEVEL_1 = LOW, LEVEL_2 = MEDIUM, LEVEL_3 = HIGH, LEVEL_4 = HIGH), CELLS_PER_OBJECT = 16, PAD_INDEX = "
        "OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, FILLFACTOR = 90, "
        "DATA_COMPRESSION = PAGE) ON [PRIMARY];"}},
      {"a geography auto grid index: no bounding box, no grids",
       [](DbFixture&, catalog::Table& t) {
         auto sp = MakeIndex(2, "SIX_geo", 4, {3});
         sp.tessellation = catalog::SpatialTessellation{};
         sp.tessellation->tessellation_scheme = "GEOGRAPHY_AUTO_GRID";
         sp.tessellation->cells_per_object = 12;
         t.indexes.push_back(sp);
       },
       {"CREATE SPATIAL INDEX [SIX_geo] ON [dbo].[Docs] ([shape]) USING GEOGRAPHY_AUTO_GRID WITH (CELLS_PER_OBJECT = "
        "12, PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON "
        "[PRIMARY];"},
       "BOUNDING_BOX"},
      {"a spatial index whose tessellation was not read",
       [](DbFixture&, catalog::Table& t) { t.indexes.push_back(MakeIndex(2, "SIX_old", 4, {3})); },
       {"-- Index [SIX_old] (SPATIAL) is not scripted: re-create it by hand."},
       "CREATE SPATIAL INDEX"},
      {"partitions compressed differently, runs of them written as ranges",
       [](DbFixture&, catalog::Table& t) {
         auto ix = MakeIndex(2, "IX_id", 2, {1});
         ix.data_compression_desc = "ROW";
         for (auto [n, c] : std::vector<std::pair<int32_t, const char*>>{
                  {1, "ROW"}, {2, "PAGE"}, {3, "PAGE"}, {4, "NONE"}, {5, "ROW"}, {6, "PAGE"}, {7, "PAGE"}, {8, "PAGE"}})
           ix.partition_compression.push_back({n, c});
         t.indexes.push_back(ix);
       },
       {"CREATE NONCLUSTERED INDEX [IX_id] ON [dbo].[Docs] ([id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = "
        "OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, DATA_COMPRESSION = ROW ON PARTITIONS (1, 5), "
        "DATA_COMPRESSION = PAGE ON PARTITIONS (2 TO 3, 6 TO 8))"},
       "DATA_COMPRESSION = NONE"},
      {"a key constraint compressed by partition",
       [](DbFixture&, catalog::Table& t) {
         t.indexes[0].partition_compression = {{1, "NONE"}, {2, "PAGE"}};
       },
       {"CONSTRAINT [PK_Docs] PRIMARY KEY CLUSTERED ([id] ASC) WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, "
        "IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, DATA_COMPRESSION = PAGE ON PARTITIONS "
        "(2))"}},
      {"a compressed heap",
       [](DbFixture&, catalog::Table& t) {
         t.indexes.clear();
         catalog::Index heap;
         heap.type_desc = "HEAP";
         heap.data_space_id = 1;
         heap.data_compression_desc = "PAGE";
         t.indexes.push_back(heap);
       },
       {") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] WITH (DATA_COMPRESSION = PAGE);"}},
      {"a heap compressed by partition",
       [](DbFixture&, catalog::Table& t) {
         t.indexes.clear();
         catalog::Index heap;
         heap.type_desc = "HEAP";
         heap.data_space_id = 1;
         heap.partition_compression = {{1, "ROW"}, {2, "ROW"}, {3, "NONE"}};
         t.indexes.push_back(heap);
       },
       {" WITH (DATA_COMPRESSION = ROW ON PARTITIONS (1 TO 2));"}},
      {"columnstore partitions archived",
       [](DbFixture&, catalog::Table& t) {
         auto cs = MakeIndex(2, "NCCI", 6, {});
         cs.columns = {{1, 1, 0, 0, false, true}};
         cs.data_compression_desc = "COLUMNSTORE";
         cs.partition_compression = {{1, "COLUMNSTORE"}, {2, "COLUMNSTORE_ARCHIVE"}, {3, "COLUMNSTORE_ARCHIVE"}};
         t.indexes.push_back(cs);
       },
       {"CREATE NONCLUSTERED COLUMNSTORE INDEX [NCCI] ON [dbo].[Docs] ([id]) WITH (DATA_COMPRESSION = "
        "COLUMNSTORE_ARCHIVE ON PARTITIONS (2 TO 3)) ON [PRIMARY];"},
       "DATA_COMPRESSION = COLUMNSTORE ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbFixture f(c.major);
    catalog::Table& t = Docs(f);
    c.build(f, t);
    const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
    size_t from = 0;
    for (const char* e : c.expected) {
      const size_t at = text.find(e, from);
      ASSERT_NE(at, std::string::npos) << e << "\n" << text;
      from = at + 1;
    }
    if (*c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
    EXPECT_EQ(testing::CheckWellFormed(text), "") << text;
  }
}

}  // namespace
}  // namespace vantorel::tsql
