#pragma once

#include <QDateTime>

#include <string>

namespace zv::app {

// The main window's printer and drawer kinds.
enum class TImpressora { SemImpressora, NaoFiscal, Fiscal };
enum class TGavetaImpressora { SemGaveta, GavImpNaoFiscal };

// Program-wide variables of the main window's unit: the instance, the operator and the till's day.
// One instance lives in the application context; windows read and write it directly.
struct TVariaveisPrincipal {
    int InstanciaFiscal = 0; // 1 fiscal instance, 0 receipt-only
    // The instance the start chose (1 fiscal, 0 receipt-only), kept on the open coupon's recovery row: each
    // instance on the till keeps and resumes only its own coupon. An order's change of InstanciaFiscal
    // leaves it.
    int InstanciaCupom = 1;

    int iImpressora = 0; // PARAMETROS.IMPRESSORA_TIPO
    int iGaveta = 0;     // PARAMETROS.GAVETA_TIPO
    TImpressora TipoImpressora = TImpressora::SemImpressora;
    TGavetaImpressora GavetaImpressora = TGavetaImpressora::SemGaveta;
    bool hab_touch = false; // HAB_TOUCH = 0: touch login and keypads

    std::string PortaImpressora;        // IMPRESSORA_PORTA
    std::string PortaImpressoraCozinha; // IMPRESSORA_COZINHA_PORTA
    std::string PortaGaveta;            // GAVETA_PORTA
    int LinhasFinais = 0;               // blank lines fed after a raw print (5 once the main window runs)
    std::string ModoSenha;              // "001": a good password also sets the operator

    bool LoginOk = false;
    int CodOperador = 0;
    std::string NomeOperador;
    QDateTime DataMovimento; // the day's work (the date at login)
    QDateTime DataOperador;  // ADM.DATA_USUARIO of the operator
    QDateTime DataAbertura;  // CONFIG.ABERTURA
    bool CaixaAberto = false;
    // A till or operator closing just ended: the sale screen closes and the login comes back.
    bool FechamentoConcluido = false;
    bool VendaLiberada = false;
};

} // namespace zv::app
