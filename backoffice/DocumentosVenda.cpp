/*
 * Reads sale rows into DocumentoVenda and acts on them: cancels receipts, finds a document's XML
 * and prints it again. The row's OFFLINE value steers the work, since 2 marks a receipt, whose
 * CHAVE_NFCE is a file path, while in other rows it is an access key. ReimprimirDocumento gets its
 * file from ArquivoDocumento, then takes either the receipt's path or the note's. The work goes
 * through the data module held by the context, which must exist first, and a reprint changes
 * settings on that module's shared note and DANFC-e components.
 */
#include "backoffice/DocumentosVenda.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/frmmodulo.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "printing/FscNFeDANFCEFR.h"
#include "sale/Comprovante.h"
#include "sale/CupomCancelado.h"
#include "sale/EmissorNFCe.h"
#include "sale/VoucherTroca.h"
#include "sale/screen/ImpressaoDANFCe.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <numeric>

namespace zv::backoffice {

namespace fs = std::filesystem;
using platform::db::Query;

namespace {

// The other functions reach the data module through here, so a context without one gives a clear
// error instead of a null dereference.
app::Tfrmmodulo &Modulo(app::TContexto &ctx) {
    if (!ctx.frmmodulo)
        throw std::runtime_error("Módulo de dados não iniciado");
    return *ctx.frmmodulo;
}

// Reads one column of the PARAMETROS row that belongs to this till.
std::string Parametro(app::TContexto &ctx, const char *coluna) {
    return Modulo(ctx).RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", ctx.modulo.CodCaixa);
}

// The error_code form makes an unreadable path count as absent instead of throwing. Folders and
// empty paths are refused as well.
bool ArquivoRegular(const std::string &caminho) {
    std::error_code erro;
    return !caminho.empty() && fs::is_regular_file(caminho, erro);
}

// The cast also fails on a null pointer, so a missing component and one of another class end in
// the same error.
printing::TFscNFeDANFCEFR &Danfe(app::TContexto &ctx) {
    auto *danfe = dynamic_cast<printing::TFscNFeDANFCEFR *>(Modulo(ctx).FSCDANFENFCe());
    if (!danfe)
        throw std::runtime_error("DANFC-e não disponível neste caixa");
    return *danfe;
}

} // namespace

// Lists with different selects share this reader, so a column is tested before it is read. A
// select without OFFLINE yields 0, and Comprovante() then answers false even for a receipt:
// queries whose rows are to be cancelled or printed must include it.
DocumentoVenda LerDocumentoVenda(const Query &q) {
    const auto tem = [&](const char *coluna) { return q.temColuna(coluna); };
    const auto texto = [&](const char *coluna) {
        return tem(coluna) ? base::Aparar(q.texto(coluna)) : std::string();
    };
    const auto inteiro = [&](const char *coluna) {
        return tem(coluna) && !q.isNull(coluna) ? static_cast<int>(q.inteiro(coluna)) : 0;
    };
    DocumentoVenda d;
    d.CODIGO = texto("CODIGO");
    if (tem("DATA"))
        d.DATA = q.value("DATA").toDate();
    d.NUMERO = texto("NUMERO");
    d.NFCE_SERIE = inteiro("NFCE_SERIE");
    d.NFCE_NUM = inteiro("NFCE_NUM");
    d.NOME = texto("NOME");
    // Reais to whole cents, rounded because a double may fall just below the exact cent.
    if (tem("VALOR_TOTAL"))
        d.VALOR_TOTAL = std::llround(q.real("VALOR_TOTAL") * 100);
    d.COD_SUP_AUT = inteiro("COD_SUP_AUT");
    d.NFCE_CANCELADA = texto("NFCE_CANCELADA");
    d.CANCELADO = inteiro("CANCELADO");
    d.CHAVE_NFCE = texto("CHAVE_NFCE");
    d.OFFLINE = inteiro("OFFLINE");
    d.NFCE_PROTOCOLO = texto("NFCE_PROTOCOLO");
    d.COD_CLIENTE = texto("COD_CLIENTE");
    d.ERRO_CONTINGENCIA = texto("ERRO_CONTINGENCIA");
    d.CHAVE_NFCE_OFF = texto("CHAVE_NFCE_OFF");
    return d;
}

// The query must be executed already and its cursor still before the first row.
std::vector<DocumentoVenda> LerDocumentosPorNumero(platform::db::Query &q) {
    // Read where they stay, then moved once in their order: growing and sorting a vector of them moved
    // each row many times.
    std::deque<DocumentoVenda> lidos;
    while (q.next())
        lidos.push_back(LerDocumentoVenda(q));
    // Only positions are sorted: `ordem` ends up listing the rows of `lidos` from the highest
    // NUMERO down, and rows with equal numbers keep the query's order.
    std::vector<std::size_t> ordem(lidos.size());
    std::iota(ordem.begin(), ordem.end(), std::size_t{0});
    // NUMERO is text: compared as the engine compares it (bytes, trailing blanks aside, already trimmed).
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&lidos](std::size_t a, std::size_t b) { return lidos[a].NUMERO > lidos[b].NUMERO; });
    std::vector<DocumentoVenda> r;
    r.reserve(lidos.size());
    for (const std::size_t i : ordem)
        r.push_back(std::move(lidos[i]));
    return r;
}

void GravaLogNotasOffline(app::TContexto &contexto, const std::string &texto) {
    contexto.logs.LogNotasOffline(texto);
}

std::string NomeUsuario(app::TContexto &contexto, int codigo) {
    Query q(Modulo(contexto).Local(), "SELECT INFO1 FROM ADM WHERE CODIGO = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    return q.next() ? q.texto("INFO1") : std::string();
}

// The order matters. The voucher check can refuse by throwing before anything is recorded; then
// the cancellation is recorded, and only after that come the web copy and the fuel release. When
// it was already cancelled the function returns early, so neither of these runs again and
// `avisoVouchers` is left untouched.
ResultadoCancelamento CancelarComprovante(app::TContexto &contexto, const DocumentoVenda &documento,
                                          int codSupervisor, std::string *avisoVouchers) {
    auto &local = Modulo(contexto).Local();
    if (const std::string r = sale::VoucherImpedeCancelamento(local, documento.CODIGO); !r.empty())
        throw sale::EVoucherTroca(r);
    // Taken before the cancellation is recorded, but handed to the caller only once everything has
    // gone through.
    const std::string aviso = sale::AvisoVouchersDoCancelamento(local, documento.CODIGO);
    if (!sale::GravaCupomCancelado(Modulo(contexto).Local(), documento.CODIGO,
                                   sale::CancelamentoRegistrado::Nota, codSupervisor, true))
        return ResultadoCancelamento::JaCancelado;
    // The web module hears of the cancellation only once it is recorded.
    if (contexto.modulo.WebAtivo) {
        const std::string arquivo = platform::os::NormalizarCaminho(documento.CHAVE_NFCE);
        // The cancellation already stands here, so a failed copy is only logged and the fuel
        // release below still runs. The missing-file exception is thrown for this same catch.
        try {
            if (!ArquivoRegular(arquivo))
                throw ArquivoNaoEncontrado(arquivo);
            sale::GravaCupomAdc(arquivo, true, documento.COD_CLIENTE);
        } catch (const std::exception &e) {
            contexto.logs.Log("Cancelamento do cupom " + documento.NUMERO +
                              " não copiado para a web: " + e.what());
        }
    }
    sale::LiberaAbastecimentosDoCupomCancelado(contexto, documento.CODIGO);
    if (avisoVouchers)
        *avisoVouchers = aviso;
    return ResultadoCancelamento::Cancelado;
}

// A receipt has one possible place, its own path. A note is looked for first in its contingency
// file and then, by its access key, in the folder set in NFCE_PASTA_TRANSMITIDAS.
std::string ArquivoDocumento(app::TContexto &contexto, const DocumentoVenda &documento) {
    if (documento.Comprovante()) {
        const std::string arquivo = platform::os::NormalizarCaminho(documento.CHAVE_NFCE);
        if (!ArquivoRegular(arquivo))
            throw ArquivoNaoEncontrado(arquivo);
        return arquivo;
    }
    std::string arquivo = platform::os::NormalizarCaminho(documento.CHAVE_NFCE_OFF);
    if (!ArquivoRegular(arquivo)) {
        auto &modulo = Modulo(contexto);
        modulo.ConfigurarNFCe();
        // Set after ConfigurarNFCe, so that nothing the call loads can undo it before the search.
        modulo.FSCNFCe->Configuracoes().Arquivos().EmissaoPathNFe = true;
        arquivo = sale::ArquivoDaChave(*modulo.FSCNFCe, Parametro(contexto, "NFCE_PASTA_TRANSMITIDAS"),
                                       documento.CHAVE_NFCE);
    }
    // Checks whichever path was chosen, including the result of the search by key.
    if (!ArquivoRegular(arquivo))
        throw ArquivoNaoEncontrado(arquivo);
    return arquivo;
}

// An empty answer means either printed or nothing to print, so a caller that must tell them apart
// has to test Cancelada() itself. A cancelled receipt is still printed.
std::string ReimprimirDocumento(app::TContexto &contexto, const DocumentoVenda &documento) {
    if (!documento.Comprovante() && documento.Cancelada())
        return {};
    // Found before the printer is looked at, so a missing file throws with nothing printed or
    // configured for printing.
    const std::string arquivo = ArquivoDocumento(contexto, documento);
    auto &danfe = Danfe(contexto);
    const bool semImpressora = !sale::DanfeTemImpressora(danfe);
    if (documento.Comprovante()) {
        sale::DocumentoEmitido emitido;
        emitido.caminho = arquivo;
        sale::ImpressaoDocumento opcoes;
        opcoes.preview = false;
        opcoes.modelo = platform::os::PastaDoPrograma() + "Report/DANFeComprovante" +
                        contexto.modulo.SufixoDanfe + ".fr3";
        // The PDF folder matters only on this branch, and the saved file's name is what the caller
        // receives.
        if (semImpressora) {
            opcoes.pastaPdf = app::PastaPDF();
            return sale::GravarComprovanteDANFCePdf(danfe, emitido, opcoes);
        }
        sale::ImprimirComprovanteDANFCe(danfe, emitido, opcoes);
        return {};
    }
    auto &modulo = Modulo(contexto);
    modulo.ConfigurarNFCe();
    auto &notas = modulo.FSCNFCe->NotasFiscais();
    // The list belongs to the shared component: without Clear, notes from earlier work would be
    // printed too and Items(0) might not be the note just loaded.
    notas.Clear();
    notas.LoadFromFile(arquivo);
    // Must follow the load, which fills the note from the XML, and precede the printing, which
    // then shows it as issued offline.
    notas.Items(0).NFe().Ide.tpEmis = base::teOffLine;
    danfe.MostraPreview = false;
    if (semImpressora) {
        // The folder has to be set before the PDF is made, and ArquivoPDF read after it.
        danfe.PathPDF(app::PastaPDF());
        notas.ImprimirPDF();
        return danfe.ArquivoPDF();
    }
    notas.Imprimir();
    return {};
}

} // namespace zv::backoffice
