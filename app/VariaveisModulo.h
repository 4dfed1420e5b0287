#pragma once

#include <QDateTime>

#include <memory>
#include <string>
#include <vector>

namespace zv::sale {
struct NFCeProduto;
}

namespace zv::app {

// Program-wide variables of the data module's unit: the till's settings copied at start-up, the
// payment-form lists, the current item, the current document and its consumer, and the hand-overs
// between windows. One instance lives in the application context (a test creates its own).
// Flags named after a PARAMETROS column hold true when the column is 0 (that table's "yes").
struct TVariaveisModulo {
    // Till and database.
    int CodCaixa = 0;
    std::string IdECF; // "CX" + CodCaixa in three digits
    bool BancoFirebird = false;
    std::string PrefixoSistema = "zorvana";

    // PARAMETROS of this till.
    int CaixaAutoLogin = 0;
    int DanfeCopias = 0;
    int IdentificaVendedor = 0;
    int SolicitaIdCupom = 0;
    bool BloqueiaEstoqueNegativo = false;
    bool FechamentoAgruparVendedor = true;
    bool ExibeEstoqueVenda = false;
    bool WebAtivo = false;
    std::string DescAcres;
    bool HabPosto = false;
    bool ImpFechamento = false;
    std::string SufixoDanfe;
    int BalancaModelo = 0; // 0: no scale
    int BalancaVelocidade = 0;
    std::string BalancaPorta;
    int BalancaTimeout = 0;
    int BalancaPesoMaximoKg = 30; // a heavier reading is refused ([Balanca] PesoMaximoKg of zorvana.ini)
    int BalancaDigitos = 0;
    int CasasDecimais = 2;
    bool AutorizaCancItem = false;
    bool AutorizaCancCupom = false;
    bool AutorizaDescAcres = false;
    bool AutorizaFechamento = false;
    bool CadastraCheque = false;
    bool CadastraCred = false;
    bool HabLogo = false;
    std::string CaminhoLogo;
    bool ModuloAtivo = false;
    bool HabTEF = false;
    bool UsaTefTecban = false;
    bool EmailFechamento = false;
    std::string EmailDestinoFechamento;
    int ViasFechamento = 1;
    bool PreVendaAtiva = false;

    // CONFIG, the store's settings (its flags read 1 = yes).
    int SenhaDesconto = 0;
    double DescontoMaximo = 0;
    int ComprovanteCrediario = 0;
    int ComprovanteCrediarioProduto = 0;
    std::string TotalizadorCrediario, NomeTotalizadorCrediario;
    std::string TotalizadorRecebimento, NomeTotalizadorRecebimento;
    std::string TotalizadorSangria, TotalizadorSuprimento;
    bool MudaQtde = false, MudaUnitario = false, MudaTotal = false;
    int ColunaConsultaProdutos = 0;
    std::string CargaData, CargaHora;

    bool ServidorConectado = false;

    // Payment-form names by kind (FORMAS), in FORMAS.CODIGO order.
    std::vector<std::string> FormasDinheiro, FormasCheque, FormasCartaoCredito, FormasCartaoDebito,
        FormasConvenio, FormasCreditoLoja, FormasValeAlimentacao, FormasValeRefeicao, FormasValeCombustivel,
        FormasValePresente, FormasOutros;

    // Supervisor authorisation and password fields.
    bool SupervisorAutorizado = false;
    std::string SenhaSupervisor;
    int CodSupervisor = 0;
    bool SaidaSenhaLiberada = false;

    // Sale hand-overs.
    int NumPedModulo = 1;
    std::string MensagemErroNota;
    bool VendedorConfirmado = false;
    std::string StatusBalanca;
    double PesoBalanca = 0;

    // The current item; whoever registers an item fills these (ItemCodigo -1 = none).
    int ItemCodigo = 0;
    std::string ItemDescricao, ItemCodBarra, ItemUnidade, ItemCST, ItemCSOSN, ItemGrupo, ItemSubgrupo;
    double ItemAliquota = 0, ItemEstoque = 0, ItemUnitario = 0, ItemQtde = 0, ItemTotal = 0, ItemCusto = 0,
           ItemDescontoMaximo = 0, ItemDesconto = 0, ItemAcrescimo = 0;
    bool ItemPromocao = false;
    std::string ItemTamanho, ItemCor;
    int ItemGrade = 0;
    // The product's fiscal columns as the lookup read them, for the product whose code is ItemCodigo
    // (a window that fills the item without them leaves another product's, which the coupon ignores).
    std::shared_ptr<const sale::NFCeProduto> ItemFiscal;
    int ProdutoEscolhido = 0;

    // The counters of the last non-fiscal document printed (a report, a table's check). A coupon's number
    // and opening are its own (sale::Cupom), and so is the number each report or receipt prints.
    std::string GNF, GRG, CER;

    // Delivery and imported documents. The document's kind, the document's consumer, the consumer the
    // receipt identifies and the vehicle are the open coupon's (sale::Cupom), handed to the windows that
    // choose or type them.
    bool ModuloEntrega = false;
    long double ModuloValorFrete = 0;
    std::string RefPreVenda;
    int VendedorPreVenda = 0, CodPreVenda = 0, ClientePreVenda = 0;
    std::string CodPreVendaTexto;
    std::string RefDAV, NumeroDAV;
    int CodDAV = 0, VendedorDAV = 0, ClienteDAV = 0;
    std::string RefAbastecimento;
    int RegistroAbastecimento = 0, LinhaAbastecimento = 0;
    bool ModoPosto = false;
    int NumeroMesa = 0;
    std::string CabecalhoMesa;
    unsigned char BandeiraTEF = 0;
    std::string SerieECFLida;
    std::string BufferDisplay;
    std::string ClienteSelCodigo, ClienteSelNome, ClienteSelEndereco, ClienteSelCidade, ClienteSelUF,
        ClienteSelCPF, ClienteFiltro;

    // The issuer (loaded with the fiscal components' set-up).
    std::string EmitenteNome, EmitenteFantasia, EmitenteCEP, EmitenteTelefone, EmitenteCNPJ, EmitenteIE,
        EmitenteCNAE, EmitenteIM;

    // Declared by the units but never given another value than this initial one.
    bool PermiteImprimirDAV = false, OSAtiva = false, DisplayAtivo = false, ClienteConsultaFlag = false,
         OSFlag = false, DebugTefDiscado = false, RecuperaCupom = false, TruncaTotais = false;
    int ModoTela = 0;
    double DescontoPreVenda = 0, AcrescimoPreVenda = 0;
};

} // namespace zv::app
