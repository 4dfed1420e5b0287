#pragma once

// The till's pieces the order module's headers name: they hold a reference and need no more.

namespace zv::platform::db {
class Conexao;
}
namespace zv::sale {
class SaleSession;
}
