#pragma once

// The back office's restaurant tables and comandas: r000001 holds the open ones, r000002 their orders.
// The list with each table's consumption, a table's items and head row as the sale screen takes them
// over, and the table's conference sheet on the receipt printer (or as a PDF without one). Table numbers
// are bound, never pasted.

#include "orders/CaixaFwd.h"
#include "sale/Importacao.h"

#include <QDate>
#include <QTime>

#include <string>
#include <vector>

namespace zv::sale {
class ControleImportacao;
}

namespace zv::orders {

// A table with orders and its consumption (the orders not cancelled).
struct MesaAberta {
    int numero = 0;
    QDate data;
    QTime hora;
    double consumo = 0;
};
std::vector<MesaAberta> MesasAbertas(platform::db::Conexao &servidor);

// The table's head row (r000001).
struct CabecaMesa {
    bool existe = false;
    std::string ecf, cer, coo;
    QDate data;
    QTime hora;
};
CabecaMesa CabecaDaMesa(platform::db::Conexao &servidor, int numero);

// The table's orders with their products, in order.
std::vector<sale::ItemImportado> ItensMesa(platform::db::Conexao &servidor, int numero);

// "ECF: 001 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 000012"
std::string TextoCabecalhoMesa(const CabecaMesa &cabeca, int numero);

// Hands the table (or comanda) over to the sale screen: its flag, number, header and items.
void EntregaMesa(sale::ControleImportacao &importacao, int numero, bool comanda, const CabecaMesa &cabeca,
                 std::vector<sale::ItemImportado> itens);

// Prints the table's conference sheet on the receipt printer, with the operator's retry questions, and
// on success marks the head row with the coupon number taken for it (CER "-1", ecf "01"). A till without
// a receipt printer keeps the same lines as a PDF in the PDF folder and tells the operator where.
void ImprimeConferenciaMesa(sale::ControleImportacao &importacao, int numero);

} // namespace zv::orders
