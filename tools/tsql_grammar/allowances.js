// The reviewed list of valid T-SQL that the parser's grammar (antlr4ts-sql 1.1.0) does not
// know. check.js applies these only to a batch the parser rejects, and parses the result
// again: each entry rewrites one exact construct into a form the grammar knows (or, for a
// whole statement the grammar lacks, into PRINT 0; so that the batch around it is still
// checked), never a whole batch. The scripts themselves are never changed to please the
// parser. Each entry names the page of Microsoft's documentation that shows the construct
// is valid; add one only after reading that page, and keep the pattern as narrow as the gap.
'use strict';
const doc = (page) => `https://learn.microsoft.com/en-us/sql/t-sql/statements/${page}`;
// A bracketed name, ]] doubled.
const name = String.raw`\[(?:[^\]]|\]\])*\]`;

exports.allowances = [
  {
    name: 'permission statements',
    // The grammar knows GRANT only as GRANT permission ON object TO principal: not DENY or
    // REVOKE, not class qualifiers (OBJECT::, SCHEMA::), column lists, database or server
    // permissions (CONNECT, VIEW SERVER STATE, VIEW ANY DATABASE).
    doc: [doc('grant-transact-sql'), doc('deny-transact-sql'), doc('revoke-transact-sql')],
    pattern: /^([ \t]*)(?:GRANT|DENY|REVOKE)\b[^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE FULLTEXT INDEX',
    doc: doc('create-fulltext-index-transact-sql'),
    pattern: /^([ \t]*)CREATE FULLTEXT INDEX ON [^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE DEFAULT',
    // A deprecated statement the grammar lacks; the scripts keep the databases' defaults.
    doc: doc('create-default-transact-sql'),
    pattern: /^([ \t]*)CREATE DEFAULT [^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'AUTO_CREATE_STATISTICS ON',
    // The grammar takes ON only with (INCREMENTAL = ...) and then not even that.
    doc: doc('alter-database-transact-sql-set-options'),
    pattern: /\bSET AUTO_CREATE_STATISTICS ON\b/gi,
    replace: 'SET AUTO_CREATE_STATISTICS OFF',
  },
  {
    name: 'ALTER TABLE WITH CHECK | NOCHECK ADD',
    // The grammar has WITH CHECK ADD only before a plain FOREIGN KEY: not NOCHECK, not
    // before CHECK, not with ON DELETE / ON UPDATE.
    doc: doc('alter-table-transact-sql'),
    pattern: /^([ \t]*ALTER TABLE [^\n]*?) WITH (?:NO)?CHECK ADD /gim,
    replace: '$1 ADD ',
  },
  {
    name: 'ALTER TABLE WITH CHECK | NOCHECK CHECK CONSTRAINT',
    // A key enabled again and checked (or not) against the rows: the grammar has CHECK
    // CONSTRAINT without the WITH before it.
    doc: doc('alter-table-transact-sql'),
    pattern: /^([ \t]*ALTER TABLE [^\n]*?) WITH (?:NO)?CHECK CHECK CONSTRAINT /gim,
    replace: '$1 CHECK CONSTRAINT ',
  },
  {
    name: 'ALTER TABLE NOCHECK CONSTRAINT',
    // The grammar has CHECK CONSTRAINT only.
    doc: doc('alter-table-transact-sql'),
    pattern: /^([ \t]*ALTER TABLE [^\n]*? )NOCHECK CONSTRAINT /gim,
    replace: '$1CHECK CONSTRAINT ',
  },
  {
    name: 'ROWGUIDCOL before a constraint',
    // A column's ROWGUIDCOL followed by NOT NULL CONSTRAINT ... DEFAULT.
    doc: doc('create-table-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]+${name}[ \t]+uniqueidentifier) ROWGUIDCOL( NOT NULL| NULL)? CONSTRAINT `, 'gim'),
    replace: '$1$2 CONSTRAINT ',
  },
  {
    name: 'schema-qualified column type',
    // A column of an alias type written with its schema ([dbo].[id_code]).
    doc: doc('create-table-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]+${name}[ \t]+)${name}\.(${name})`, 'gm'),
    replace: '$1$2',
  },
  {
    name: 'CREATE TYPE ... NOT NULL',
    doc: doc('create-type-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*CREATE TYPE ${name}\.${name} FROM [^\n;]*?) NOT NULL;`, 'gim'),
    replace: '$1 NULL;',
  },
  {
    name: 'Windows login DEFAULT_LANGUAGE = [name]',
    // After FROM WINDOWS WITH the grammar wants a string where the documentation has a
    // language name.
    doc: doc('create-login-transact-sql'),
    pattern: new RegExp(String.raw`(\bFROM WINDOWS WITH [^\n]*?\bDEFAULT_LANGUAGE = )${name}`, 'gi'),
    replace: "$1'x'",
  },
  {
    name: 'CREATE PARTITION FUNCTION | SCHEME',
    // Statements the grammar lacks.
    doc: [doc('create-partition-function-transact-sql'), doc('create-partition-scheme-transact-sql')],
    pattern: /^([ \t]*)CREATE PARTITION (?:FUNCTION|SCHEME) [^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE SPATIAL INDEX',
    // A statement the grammar lacks.
    doc: doc('create-spatial-index-transact-sql'),
    pattern: /^([ \t]*)CREATE SPATIAL INDEX [^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE SELECTIVE XML INDEX',
    // A statement the grammar lacks.
    doc: doc('create-selective-xml-index-transact-sql'),
    pattern: /^([ \t]*)CREATE SELECTIVE XML INDEX [^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE XML INDEX ... FOR (path)',
    // The grammar's secondary XML index is FOR PATH | VALUE | PROPERTY only, not the
    // secondary selective one FOR (path_name).
    doc: 'https://learn.microsoft.com/en-us/sql/relational-databases/xml/create-alter-and-drop-secondary-selective-xml-indexes',
    pattern: /^([ \t]*)CREATE XML INDEX [^\n]* USING XML INDEX [^\n]* FOR \([^\n]*$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'ON partition_scheme (column)',
    // The grammar places a table or an index on a filegroup only, not on a partition scheme
    // by its partitioning column.
    doc: [doc('create-table-transact-sql'), doc('create-index-transact-sql')],
    pattern: new RegExp(String.raw`(\) ON ${name})\(${name}\)`, 'g'),
    replace: '$1',
  },
  {
    name: 'DATA_COMPRESSION ... ON PARTITIONS (...)',
    // The grammar has the compression of a whole index only.
    doc: [doc('create-index-transact-sql'), doc('create-table-transact-sql')],
    pattern: /(\bDATA_COMPRESSION = [A-Z_]+) ON PARTITIONS \([0-9]+(?: TO [0-9]+)?(?:, [0-9]+(?: TO [0-9]+)?)*\)/g,
    replace: '$1',
  },
  {
    name: 'CREATE LOGIN FROM EXTERNAL PROVIDER',
    // A Microsoft Entra login (SQL Server 2022, Azure SQL Managed Instance), which the
    // grammar's CREATE LOGIN sources (WINDOWS, CERTIFICATE, ASYMMETRIC KEY) lack.
    doc: doc('create-login-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*CREATE LOGIN ${name}) FROM EXTERNAL PROVIDER;`, 'gim'),
    replace: '$1 FROM WINDOWS;',
  },
  {
    name: 'login CHECK_EXPIRATION after CHECK_POLICY',
    // The grammar takes the two options in one order only.
    doc: doc('create-login-transact-sql'),
    pattern: /, CHECK_EXPIRATION = (?:ON|OFF)\b/gi,
    replace: '',
  },
  {
    name: 'MASKED WITH on a column',
    // A column's dynamic data mask (2016 and later), which the grammar does not know; a mask
    // with text beyond ASCII (partial()'s padding) as a Unicode string constant.
    doc: [doc('create-table-transact-sql'), 'https://learn.microsoft.com/en-us/sql/t-sql/data-types/constants-transact-sql'],
    pattern: new RegExp(String.raw`^([ \t]+${name}[ \t]+[^\n]*?) MASKED WITH \(FUNCTION = N?'(?:[^'\n]|'')*'\)`, 'gm'),
    replace: '$1',
  },
  {
    name: 'security policy SCHEMABINDING option',
    // The grammar takes WITH (STATE = ...) alone, not the documented SCHEMABINDING after it.
    doc: doc('create-security-policy-transact-sql'),
    pattern: /^([ \t]*WITH \(STATE = (?:ON|OFF)), SCHEMABINDING = (?:ON|OFF)\)/gim,
    replace: '$1)',
  },
  {
    name: 'GENERATED ALWAYS columns',
    // The period columns of a system-versioned table and a ledger table's generated columns
    // (2016 and later), with HIDDEN.
    doc: doc('create-table-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]+${name}[ \t]+[^\n]*?) GENERATED ALWAYS AS (?:ROW|TRANSACTION_ID|SEQUENCE_NUMBER) (?:START|END)(?: HIDDEN)?`, 'gm'),
    replace: '$1',
  },
  {
    name: 'PERIOD FOR SYSTEM_TIME',
    // The last item of a system-versioned table's CREATE TABLE.
    doc: doc('create-table-transact-sql'),
    pattern: new RegExp(String.raw`,(\r?\n)[ \t]+PERIOD FOR SYSTEM_TIME \(${name}, ${name}\)(\r?\n)`, 'g'),
    replace: '$2',
  },
  {
    name: 'CREATE TABLE WITH (SYSTEM_VERSIONING = ON (...))',
    doc: doc('create-table-transact-sql'),
    pattern: /^(\)[^\n]*?) WITH \(SYSTEM_VERSIONING = ON \([^()\n]*\)\);/gm,
    replace: '$1;',
  },
  {
    name: 'ALTER TABLE SET (SYSTEM_VERSIONING = OFF)',
    doc: doc('alter-table-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*)ALTER TABLE ${name}\.${name} SET \(SYSTEM_VERSIONING = OFF\);`, 'gm'),
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE ENDPOINT',
    // A statement the grammar lacks: the endpoint's name, then one clause a line
    // (AUTHORIZATION, STATE, AS TCP, FOR), the last ending the statement.
    doc: doc('create-endpoint-transact-sql'),
    pattern: new RegExp(
      String.raw`^([ \t]*)CREATE ENDPOINT ${name}(?:\r?\n[ \t]+(?:AUTHORIZATION |STATE = |AS TCP |FOR )[^\n]*)+;\r?$`,
      'gim',
    ),
    replace: '$1PRINT 0;',
  },
  {
    name: 'hash index of a memory-optimized table or type',
    // A key or index written inside CREATE TABLE / CREATE TYPE ... AS TABLE as a hash index.
    doc: [doc('create-table-transact-sql'), doc('create-type-transact-sql')],
    pattern: /^([ \t]+(?:CONSTRAINT \[(?:[^\]]|\]\])*\] )?(?:PRIMARY KEY|UNIQUE|INDEX \[(?:[^\]]|\]\])*\])) (?:NONCLUSTERED )?HASH (\([^()\n]*\)) WITH \(BUCKET_COUNT = \d+\)/gm,
    replace: '$1 NONCLUSTERED $2',
  },
  {
    name: 'MEMORY_OPTIMIZED table and type options',
    doc: [doc('create-table-transact-sql'), doc('create-type-transact-sql')],
    pattern: /^(\)[^\n]*?) WITH \(MEMORY_OPTIMIZED = ON(?:, DURABILITY = SCHEMA_(?:AND_DATA|ONLY))?(?:, SYSTEM_VERSIONING = ON \([^()\n]*\))?\);/gm,
    replace: '$1;',
  },
  {
    name: 'natively compiled procedure',
    // WITH NATIVE_COMPILATION, SCHEMABINDING and its BEGIN ATOMIC WITH (...) block.
    doc: doc('create-procedure-transact-sql'),
    pattern: /\bWITH NATIVE_COMPILATION, SCHEMABINDING\b|\bBEGIN ATOMIC WITH \([^()]*\)/gi,
    replace: (m) => (/^BEGIN/i.test(m) ? 'BEGIN' : 'WITH RECOMPILE'),
  },
  {
    name: 'INDEX inside CREATE TYPE ... AS TABLE',
    // A table type's indexes (2014 and later), which the grammar takes in CREATE TABLE only.
    doc: doc('create-type-transact-sql'),
    pattern: new RegExp(String.raw`(CREATE TYPE ${name}\.${name} AS TABLE \()([\s\S]*?)(\r?\n\))`, 'g'),
    replace: (m, head, body, tail) => {
      // The items one a line, the INDEX ones left out, commas between the others again.
      const nl = body.includes('\r\n') ? '\r\n' : '\n';
      const items = body.split(/\r?\n/).filter((line) => line !== '' && !/^[ \t]+INDEX \[/.test(line));
      return head + nl + items.map((line) => line.replace(/,$/, '')).join(',' + nl) + tail;
    },
  },
  {
    name: 'ledger table option',
    doc: doc('create-table-transact-sql'),
    pattern: /^(\)[^\n]*?) WITH \(LEDGER = ON(?: \(APPEND_ONLY = ON\))?\);/gm,
    replace: '$1;',
  },
  {
    name: 'AS NODE / AS EDGE',
    // A graph table (2017 and later); an edge table may have no column list.
    doc: doc('create-table-sql-graph'),
    pattern: /^(\)|CREATE TABLE [^\n(]*?) AS (?:NODE|EDGE)\b/gm,
    replace: '$1',
  },
  {
    name: 'graph pseudo-columns in CREATE INDEX',
    // An index on $node_id, $edge_id, $from_id or $to_id of a graph table (2017 and later),
    // which the grammar takes for no name at all.
    doc: 'https://learn.microsoft.com/en-us/sql/relational-databases/graphs/sql-graph-architecture',
    pattern: /^CREATE (?:UNIQUE )?(?:NON)?CLUSTERED INDEX [^\n]*\$(?:node_id|edge_id|from_id|to_id)\b[^\n]*$/gm,
    replace: (line) => line.replace(/\$(node_id|edge_id|from_id|to_id)\b/g, '[$1]'),
  },
  {
    name: 'edge constraint',
    // CONNECTION (a TO b, ...) of an edge table (2019 and later), the last item of its table.
    doc: doc('create-table-sql-graph'),
    pattern: new RegExp(String.raw`,?(\r?\n)[ \t]+CONSTRAINT ${name} CONNECTION \([^()\n]*\)(?: ON DELETE (?:CASCADE|NO ACTION))?(?=\r?\n\))`, 'g'),
    replace: '',
  },
  {
    name: 'CREATE TABLE ... AS FILETABLE',
    // A FileTable (2012 and later): no column list, its places, and WITH (FILETABLE_... = ...)
    // naming its directory, the collation of its file names and its keys.
    doc: [doc('create-table-transact-sql'),
      'https://learn.microsoft.com/en-us/sql/relational-databases/blob/create-alter-and-drop-filetables'],
    pattern: new RegExp(
      String.raw`^([ \t]*)CREATE TABLE (${name}(?:\.${name})?) AS FILETABLE((?: (?:ON|TEXTIMAGE_ON|FILESTREAM_ON) ${name})*)(?: WITH \(FILETABLE_[A-Z_]+ = (?:N'(?:[^'\n]|'')*'|[A-Za-z0-9_]+|${name})(?:, FILETABLE_[A-Z_]+ = (?:N'(?:[^'\n]|'')*'|[A-Za-z0-9_]+|${name}))*\))?;(\r?)$`,
      'gm',
    ),
    replace: '$1CREATE TABLE $2 ([stream_id] uniqueidentifier)$3;$4',
  },
  {
    name: 'ALTER TABLE ... DISABLE FILETABLE_NAMESPACE',
    doc: doc('alter-table-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*ALTER TABLE ${name}(?:\.${name})?) DISABLE FILETABLE_NAMESPACE;`, 'gm'),
    replace: '$1 DISABLE TRIGGER [filetable_namespace];',
  },
  {
    name: 'ALTER RESOURCE POOL, CREATE | ALTER WORKLOAD GROUP',
    // The grammar lacks ALTER RESOURCE POOL, and takes a workload group's WITH list only in
    // part (not REQUEST_MEMORY_GRANT_TIMEOUT_SEC or GROUP_MAX_REQUESTS after another option):
    // a whole statement on its line, its options each NAME = value.
    doc: [doc('alter-resource-pool-transact-sql'), doc('create-workload-group-transact-sql'),
      doc('alter-workload-group-transact-sql')],
    pattern: new RegExp(
      String.raw`^([ \t]*)(?:ALTER RESOURCE POOL|(?:CREATE|ALTER) WORKLOAD GROUP) ${name} WITH \([A-Z_]+ = [A-Z0-9]+(?:, [A-Z_]+ = [A-Z0-9]+)*\)(?: USING ${name})?;\r?$`,
      'gim',
    ),
    replace: '$1PRINT 0;',
  },
  {
    name: 'AUDIT_GUID of CREATE SERVER AUDIT',
    // The grammar takes the audit's GUID unquoted only; the statement takes it quoted.
    doc: doc('create-server-audit-transact-sql'),
    pattern: /, AUDIT_GUID = '[0-9A-Fa-f-]{36}'\)/g,
    replace: ')',
  },
  {
    name: 'ADD ( ... ), ADD ( ... ) of an audit specification',
    // The grammar takes the ADD clauses of CREATE SERVER | DATABASE AUDIT SPECIFICATION
    // without the commas between them, which the statement needs.
    doc: [doc('create-server-audit-specification-transact-sql'), doc('create-database-audit-specification-transact-sql')],
    pattern: /^([ \t]+ADD \([^\n]*\)),(\r?)$/gm,
    replace: '$1$2',
  },
  {
    name: 'CREATE DATABASE AUDIT SPECIFICATION',
    // The grammar lacks the statement; it knows CREATE SERVER AUDIT SPECIFICATION, whose
    // FOR SERVER AUDIT, ADD (...) and WITH (STATE = ...) clauses it shares, so it is checked
    // as that one.
    doc: doc('create-database-audit-specification-transact-sql'),
    pattern: /^([ \t]*)CREATE DATABASE AUDIT SPECIFICATION /gm,
    replace: '$1CREATE SERVER AUDIT SPECIFICATION ',
  },
  {
    name: 'ADD (action ON class::securable BY principal) of a database audit specification',
    // An audited action on a securable by a principal, which only a database audit
    // specification takes: checked as an action group in its place.
    doc: doc('create-database-audit-specification-transact-sql'),
    pattern: /^([ \t]+ADD \()[A-Z_]+ ON (?:DATABASE|OBJECT|SCHEMA)::[^\n]* BY [^\n]*(\),?\r?)$/gm,
    replace: '$1DATABASE_OBJECT_ACCESS_GROUP$2',
  },
  {
    name: 'WHERE of CREATE SERVER AUDIT',
    // The grammar lacks the audit's filter, the line after its WITH (QUEUE_DELAY = ...).
    doc: doc('create-server-audit-transact-sql'),
    pattern: /^([ \t]+WITH \(QUEUE_DELAY = [^\n]*\))\r?\n[ \t]+WHERE [^\n]*;(\r?)$/gm,
    replace: '$1;$2',
  },
  {
    name: 'CREATE EVENT SESSION',
    // The grammar takes an event session only in part (not ADD TARGET after an event, not
    // the filters the server stores): the whole statement, from its first line to its
    // WITH (...) line, each clause on a line of its own below the first.
    doc: doc('create-event-session-transact-sql'),
    pattern: new RegExp(
      String.raw`^([ \t]*)CREATE EVENT SESSION ${name} ON SERVER(?:\r?\n[ \t]+(?!WITH \()[^\n]*)+\r?\n[ \t]+WITH \([^\n]*\);\r?$`,
      'gim',
    ),
    replace: '$1PRINT 0;',
  },
  {
    name: 'ALTER DATABASE SCOPED CONFIGURATION',
    // A statement the grammar lacks: one setting, for the primary or FOR SECONDARY.
    doc: doc('alter-database-scoped-configuration-transact-sql'),
    pattern: /^([ \t]*)ALTER DATABASE SCOPED CONFIGURATION (?:FOR SECONDARY )?SET [A-Z0-9_]+ = [^\n]*;\r?$/gim,
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE DATABASE SCOPED CREDENTIAL',
    // A statement the grammar lacks, written as it stands for an identity that takes no
    // secret (a managed identity); one with a secret is built as text and run.
    doc: doc('create-database-scoped-credential-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*)CREATE DATABASE SCOPED CREDENTIAL ${name} WITH IDENTITY = N'[^\n]*';\r?$`, 'gim'),
    replace: '$1PRINT 0;',
  },
  {
    name: 'CREATE EXTERNAL DATA SOURCE',
    // A statement the grammar lacks: the data source's name and its WITH (...) options.
    doc: doc('create-external-data-source-transact-sql'),
    pattern: new RegExp(String.raw`^([ \t]*)CREATE EXTERNAL DATA SOURCE ${name} WITH \([^\n]*\);\r?$`, 'gim'),
    replace: '$1PRINT 0;',
  },
];
