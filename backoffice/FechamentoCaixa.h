#pragma once

// What a till or operator closing writes, without any window: the closed till (CONFIG, the order
// counters and the closing row, recorded together), the operator's new period, the pump meter
// readings of a filling station, and the emptying of the order program's folders.

#include "backoffice/ResumoFechamento.h"

#include <QDateTime>

#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

struct DadosFechamentoCaixa {
    QDateTime agora;        // the moment of the closing
    QDateTime DataOperador; // CONFIG.CAIXA_DATA_MOVTO
    int CodCaixa = 0;       // this till: its order counters and the closing row
    std::string NomeOperador;
    bool ModuloAtivo = false; // the order program's counters start again
};

// Closes the till in one transaction: CONFIG "FECHADO" (the store's row, never the typed parameter
// rows), this till's order counters, the FECHAMENTOS row and its sequence. On any failure nothing is
// changed and the error reaches the caller. Returns the closing row's CODIGO.
int FecharCaixaNoBanco(platform::db::Conexao &local, const ResultadoFechamento &resumo,
                       const DadosFechamentoCaixa &dados);

// Starts the operator's next period (ADM.DATA_USUARIO).
void FecharOperadorNoBanco(platform::db::Conexao &local, int codOperador, const QDateTime &agora);

// Deletes every file of the folder and of its sub-folders; the folders stay. A missing folder is left
// as it is.
void LimpaPasta(const std::string &pasta);

// One ENCERRANTES row.
struct Encerrante {
    int Bico = 0;
    std::string Hexa, Combustivel;
    double Litros = 0, Reais = 0;
    std::string Enc_inicial, Enc_final;
};

// Reads every nozzle of the fuel database and writes one ENCERRANTES row per nozzle, in nozzle order.
// A nozzle's initial reading is the final reading of its latest row (by ID); a nozzle never closed
// before starts at its first delivery's reading.
std::vector<Encerrante> RegistrarEncerrantes(platform::db::Conexao &local, platform::db::Conexao &posto,
                                             const DadosFechamentoCaixa &dados);

} // namespace zv::backoffice
