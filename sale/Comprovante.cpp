/*
 * Builds the sale's note as an unsigned NFC-e, saves it as the receipt's XML and, when the web
 * option is on, copies it to the outbox with a small companion file carrying the customer code.
 * GeraComprovante runs the steps in order: coupon number, note, folder, receipt, outbox. The file
 * helpers throw EComprovante on failure, which GeraComprovante turns into the result's Erro, so a
 * caller reads Ok and Erro instead of catching.
 */
#include "sale/Comprovante.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/nfe/NFeW.h"
#include "platform/os/Paths.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace zv::sale {

namespace fs = std::filesystem;
namespace os = platform::os;

namespace {

// Writes under a hidden temporary name and renames, so a reader never sees half a file.
void GravarArquivoCompleto(const fs::path &destino, const std::string &conteudo) {
    // Kept in the destination's own folder so that the rename stays within one file system;
    // CP12.xml is first written as .CP12.xml.tmp.
    const fs::path temp = destino.parent_path() / ("." + destino.filename().string() + ".tmp");
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            throw EComprovante("Não foi possível gravar o arquivo " + destino.string());
        f << conteudo;
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested again
        // before the rename.
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw EComprovante("Não foi possível gravar o arquivo " + destino.string());
        }
    }
    std::error_code ec;
    fs::rename(temp, destino, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw EComprovante("Não foi possível gravar o arquivo " + destino.string() + ": " + ec.message());
    }
}

void CopiarArquivoCompleto(const fs::path &origem, const fs::path &destino) {
    const fs::path temp = destino.parent_path() / ("." + destino.filename().string() + ".tmp");
    std::error_code ec;
    fs::copy_file(origem, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temp, destino, ec);
    if (ec) {
        // A separate code, because the removal would overwrite the `ec` whose message the
        // exception reports.
        std::error_code ignorado;
        fs::remove(temp, ignorado);
        throw EComprovante("Não foi possível copiar " + origem.string() + " para " + destino.string() + ": " +
                           ec.message());
    }
}

} // namespace

std::string ConteudoCupomAdc(const std::string &codcli) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CUPOMADC>\r\n  <codcli>" +
           base::TratarEntidadesXML(codcli, false) + "</codcli>\r\n</CUPOMADC>\r\n";
}

std::string GravaCupomAdcEm(const std::string &pastaSaida, const std::string &arquivo, bool cancelamento,
                            const std::string &codcli) {
    const fs::path origem(os::NormalizarCaminho(arquivo));
    // A cancellation gets its own name beside the sale's copy: CP12.xml becomes CP12.xml.cancxml,
    // and its companion CP12.xml.cancxml.xml_adc.
    const fs::path copia =
        fs::path(pastaSaida) / (origem.filename().string() + (cancelamento ? ".cancxml" : ""));
    // The copy first: a companion must never announce a document that is not in the outbox.
    CopiarArquivoCompleto(origem, copia);
    GravarArquivoCompleto(copia.string() + ".xml_adc", ConteudoCupomAdc(codcli));
    return copia.string();
}

std::string GravaCupomAdc(const std::string &arquivo, bool cancelamento, const std::string &codcli) {
    return GravaCupomAdcEm(os::PastaDoPrograma() + "snd/", arquivo, cancelamento, codcli);
}

std::string XmlNFCeNaoAssinado(nfe::TNFe &nfe) {
    nfe::TNFeW w(nfe);
    w.GerarXml();
    return base::InserirDeclaracaoXML(w.Gerador.ArquivoFormatoXML);
}

ComprovanteResultado GeraComprovante(const NFCeEntrada &dados, const ComprovanteEntrada &c, nfe::TNFe &nfe,
                                     const ComprovanteHost &host) {
    ComprovanteResultado r;
    auto display = [&](const std::string &t) {
        if (host.Display)
            host.Display(t);
    };
    try {
        // Leading zeros are dropped from the number but kept in the file name: COO 000123 gives
        // note 123 and CP000123.xml. Text with no leading number, or one too large for an int,
        // throws.
        r.NumeroNFCe = std::stoi(c.COO);
    } catch (const std::exception &) {
        r.Erro = "Número de cupom inválido: '" + c.COO + "'";
    }
    if (r.Erro.empty()) {
        display("          AGUARDE...  GERANDO COMPROVANTE");
        // This return skips the log and message at the end and leaves Erro empty.
        if (!MontaNFCe(std::to_string(r.NumeroNFCe), dados, nfe, r.Montagem, host.Log))
            return r; // the build has logged its cause
        try {
            // A till whose receipt folder was never set keeps its receipts in the program folder rather
            // than refusing every sale.
            std::string pasta = os::NormalizarCaminho(c.PastaComprovantes);
            if (pasta.empty())
                pasta = os::JuntarCaminho(os::PastaDoPrograma(), "Comprovantes");
            if (!os::CriarPasta(pasta))
                throw EComprovante("Não foi possível criar a pasta " + pasta);
            display("          AGUARDE... SALVANDO COMPROVANTE...");
            // Set after the build and before XmlNFCeNaoAssinado, which writes the note as it
            // stands; the caller's `nfe` keeps these values.
            nfe.Ide.tpEmis = base::teNormal;
            nfe.Ide.dhCont = base::DataHoraAtual();
            nfe.Ide.xJust = "Impressão de Comprovante de Venda";
            const std::string arquivo = os::JuntarCaminho(pasta, "CP" + c.COO + ".xml");
            GravarArquivoCompleto(arquivo, XmlNFCeNaoAssinado(nfe));
            // Recorded before the outbox copy: if that copy fails, the result carries Erro
            // together with the path of a receipt that does exist.
            r.Arquivo = arquivo;
            if (c.WebAtivo)
                GravaCupomAdc(arquivo, false, c.DestCodigo);
            r.Ok = true;
            return r;
        } catch (const std::exception &e) {
            r.Erro = e.what();
        }
    }
    if (host.Log)
        host.Log(r.Erro);
    // With the module active the error goes to the log and the result only, with no message shown.
    if (!c.ModuloAtivo && host.Mensagem)
        host.Mensagem(r.Erro);
    return r;
}

} // namespace zv::sale
