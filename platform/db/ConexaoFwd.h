#pragma once

// The database's types as headers name them: they hold a reference and need no more.

namespace zv::platform::db {
class Conexao;
class Query;
class Transaction;
} // namespace zv::platform::db
