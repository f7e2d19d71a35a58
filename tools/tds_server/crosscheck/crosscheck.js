// Logs in to a TDS server with tedious (an independent client) and reads one batch and one
// parameterised statement; prints what it read as one JSON object.
// Usage: node crosscheck.js HOST PORT LOGIN PASSWORD
'use strict';
const { Connection, Request, TYPES } = require('tedious');

const [host, port, userName, password] = process.argv.slice(2);
const config = {
  server: host,
  authentication: { type: 'default', options: { userName, password } },
  options: { port: Number(port), encrypt: false, appName: 'tedious-crosscheck', connectTimeout: 5000,
             rowCollectionOnRequestCompletion: true },
};

function run(connection, sql, params) {
  return new Promise((resolve, reject) => {
    const sets = [];
    let current = null;
    const request = new Request(sql, (err) => (err ? reject(err) : resolve(sets)));
    for (const [name, type, value] of params) request.addParameter(name, type, value);
    request.on('columnMetadata', (cols) => {
      current = { columns: cols.map((c) => c.colName), rows: [] };
      sets.push(current);
    });
    request.on('row', (cols) => {
      current.rows.push(cols.map((c) => (Buffer.isBuffer(c.value) ? 'hex:' + c.value.toString('hex')
                                        : c.value instanceof Date ? c.value.toISOString() : c.value)));
    });
    if (params.length) connection.execSql(request);
    else connection.execSqlBatch(request);
  });
}

const connection = new Connection(config);
const fail = (err) => {
  process.stdout.write(JSON.stringify({ error: { code: err.code, number: err.number || 0, message: err.message } }) + '\n');
  process.exit(0);
};
connection.on('connect', async (err) => {
  if (err) return fail(err);
  try {
    const out = {};
    out.batch = await run(connection, 'SELECT /*crosscheck batch*/ 1', []);
    out.rpc = await run(connection, 'SELECT /*crosscheck rpc*/ @name', [['name', TYPES.NVarChar, 'O\'Brien ]; ünï']]);
    process.stdout.write(JSON.stringify(out) + '\n');
    connection.close();
  } catch (e) {
    fail(e);
  }
});
connection.connect();
