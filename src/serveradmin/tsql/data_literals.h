// The T-SQL literal of one value of a table's rows, from its canonical form
// (serveradmin/model/table_data.h), such that inserting it into a column of the same type
// stores exactly the value that was read:
//
//   integers, bit, decimal, money   the number as it stands (decimal at its scale)
//   float, real                     the shortest decimal in E notation that reads back as the
//                                   same bits (at most 17 digits; a real's is checked through
//                                   the double it is read as)
//   date and time types             an ISO 8601 text that no SET DATEFORMAT or language
//                                   changes: '2024-02-29', '2024-02-29T13:45:00.1234567',
//                                   '2024-02-29T13:45:00.1234567+01:00', '13:45:00.1234567',
//                                   datetime '2024-02-29T13:45:00.997'
//   character types, xml            N'...' (quoting.h's L, cut where sqlcmd or a batch
//                                   splitter would act on a line or a $( )
//   binary types                    0x and the bytes in hexadecimal
//   uniqueidentifier                '6F9619FF-8B86-D011-B42D-00C04FC964FF'
//   hierarchyid                     CAST(N'/1/3/' AS hierarchyid)
//   geography, geometry             CAST(0x... AS geography): the server's own serialization
//   sql_variant                     CAST(<its base type's literal> AS <base type>)
//   NULL                            NULL
//
// A canonical text that does not have its kind's form (a damaged snapshot, a value the
// server could not have given) throws VError: nothing from a source is ever written into
// a script unquoted unless it is checked to be the number, bytes or type it claims to be.
#pragma once

#include <string>
#include <string_view>

#include "serveradmin/model/table_data.h"

namespace vantorel::tsql {

std::string DataLiteral(catalog::DataKind kind, const catalog::DataValue& value);

// The number of a float (16 hex digits) or a real (8) from its canonical bytes; throws
// VError for any other text and for a NaN or an infinity, which a server cannot hold.
double FloatFromCanonical(std::string_view hex);
float RealFromCanonical(std::string_view hex);

}  // namespace vantorel::tsql
