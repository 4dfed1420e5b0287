#pragma once

namespace zv::tef {

// TEF manager kinds; the till uses gpPayGoWeb only, the others name drivers kept for the field files.
enum TFscTEFDTipo {
    gpNenhum,
    gpTefDial,
    gpTefDisc,
    gpHiperTef,
    gpCliSiTef,
    gpTefGpu,
    gpVeSPague,
    gpBanese,
    gpTefAuttar,
    gpGoodCard,
    gpFoxWin,
    gpCliDTEF,
    gpPetrocard,
    gpCrediShop,
    gpTicketCar,
    gpConvCard,
    gpCappta,
    gpPayGo,
    gpPayGoWeb
};

enum TFscTEFDReqEstado {
    reqNenhum,
    reqIniciando,
    reqCriandoArquivo,
    reqAguardandoResposta,
    reqConferindoResposta,
    reqFinalizada
};

enum TFscTEFDRespEstado { respNenhum, respAguardandoResposta, respProcessando, respConcluida };

// What the component asks its host to show.
enum TFscTEFDOperacaoMensagem {
    opmOK,
    opmYesNo,
    opmExibirMsgOperador,
    opmRemoverMsgOperador,
    opmExibirMsgCliente,
    opmRemoverMsgCliente,
    opmDestaqueVia
};

// What the component asks of the fiscal document ("ECF") being built.
enum TFscTEFDOperacaoECF {
    opeAbreGerencial,
    opeFechaGerencial,
    opePulaLinhas,
    opeSubTotalizaCupom,
    opeFechaCupom,
    opeFechaVinculado,
    opeCancelaCupom,
    opeImprimePagamentos
};

enum TFscTEFDInfoECF { ineSubTotal, ineEstadoECF, ineTotalAPagar };

enum TFscTEFDTipoRelatorio { trGerencial, trVinculado };

// The modal result of a "Yes" answer to an opmYesNo message.
inline constexpr int mrYes = 6;

// Each manager kind's name as log lines write it, and as the operator knows it in the till's messages.
struct NomesTipoGP {
    const char *tipo;
    const char *gerenciador;
};
inline constexpr NomesTipoGP kNomesTipoGP[] = {
    {"gpNenhum", "Nenhum"},       {"gpTefDial", "TEF Dial"},    {"gpTefDisc", "TEF Disc"},
    {"gpHiperTef", "HiperTEF"},   {"gpCliSiTef", "CliSiTef"},   {"gpTefGpu", "TEF GPU"},
    {"gpVeSPague", "VeSPague"},   {"gpBanese", "Banese"},       {"gpTefAuttar", "Auttar"},
    {"gpGoodCard", "GoodCard"},   {"gpFoxWin", "FoxWin"},       {"gpCliDTEF", "CliDTEF"},
    {"gpPetrocard", "Petrocard"}, {"gpCrediShop", "CrediShop"}, {"gpTicketCar", "Ticket Car"},
    {"gpConvCard", "ConvCard"},   {"gpCappta", "Cappta"},       {"gpPayGo", "PayGo"},
    {"gpPayGoWeb", "PayGo Web"}};
static_assert(sizeof kNomesTipoGP / sizeof kNomesTipoGP[0] == gpPayGoWeb + 1);

inline const char *NomeTipoGP(TFscTEFDTipo t) {
    return kNomesTipoGP[t].tipo;
}
inline const char *NomeGerenciador(TFscTEFDTipo t) {
    return kNomesTipoGP[t].gerenciador;
}

// Names as they appear in log lines and messages.
inline const char *NomeOperacaoMensagem(TFscTEFDOperacaoMensagem o) {
    constexpr const char *nomes[] = {"opmOK",
                                     "opmYesNo",
                                     "opmExibirMsgOperador",
                                     "opmRemoverMsgOperador",
                                     "opmExibirMsgCliente",
                                     "opmRemoverMsgCliente",
                                     "opmDestaqueVia"};
    return nomes[o];
}

inline const char *NomeOperacaoECF(TFscTEFDOperacaoECF o) {
    constexpr const char *nomes[] = {"opeAbreGerencial",    "opeFechaGerencial",   "opePulaLinhas",
                                     "opeSubTotalizaCupom", "opeFechaCupom",       "opeFechaVinculado",
                                     "opeCancelaCupom",     "opeImprimePagamentos"};
    return nomes[o];
}

inline const char *NomeInfoECF(TFscTEFDInfoECF i) {
    constexpr const char *nomes[] = {"ineSubTotal", "ineEstadoECF", "ineTotalAPagar"};
    return nomes[i];
}

inline const char *NomeTipoRelatorio(TFscTEFDTipoRelatorio t) {
    constexpr const char *nomes[] = {"trGerencial", "trVinculado"};
    return nomes[t];
}

} // namespace zv::tef
