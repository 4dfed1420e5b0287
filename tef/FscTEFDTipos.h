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

// Names as they appear in log lines and messages.
inline const char *NomeTipoGP(TFscTEFDTipo t) {
    constexpr const char *nomes[] = {"gpNenhum",   "gpTefDial",  "gpTefDisc",   "gpHiperTef",  "gpCliSiTef",
                                     "gpTefGpu",   "gpVeSPague", "gpBanese",    "gpTefAuttar", "gpGoodCard",
                                     "gpFoxWin",   "gpCliDTEF",  "gpPetrocard", "gpCrediShop", "gpTicketCar",
                                     "gpConvCard", "gpCappta",   "gpPayGo",     "gpPayGoWeb"};
    return nomes[t];
}

// The manager's name as the operator knows it, for the messages the till shows.
inline const char *NomeGerenciador(TFscTEFDTipo t) {
    constexpr const char *nomes[] = {"Nenhum",   "TEF Dial", "TEF Disc",  "HiperTEF",  "CliSiTef",
                                     "TEF GPU",  "VeSPague", "Banese",    "Auttar",    "GoodCard",
                                     "FoxWin",   "CliDTEF",  "Petrocard", "CrediShop", "Ticket Car",
                                     "ConvCard", "Cappta",   "PayGo",     "PayGo Web"};
    return nomes[t];
}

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
