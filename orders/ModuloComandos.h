#pragma once

// The external order program drives the till through files in {program folder}/zorvana_module/Comandos:
// it writes COMANDO{id}.xml (root "ZORVANA" with "tipo" and "texto"), the sale screen's tmrModulo
// runs the command with the till's own operations and writes RESPOSTA{id}.xml. One command per tick.
//
// The folder is the till user's own (0700); a command file counts once it stands under its final name
// (the order program writes another name and renames), and links or other non-regular files are never
// read: each is logged once and set aside.

#include "backoffice/ComprovanteMovimento.h"
#include "orders/CaixaFwd.h"
#include "orders/XmlModulo.h"
#include "platform/os/ArquivoEntregue.h"
#include "sale/ModuloPedidos.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zv::orders {

// Where the order module's report templates print.
class ImpressaoModulo {
public:
    using Variaveis = std::vector<std::pair<std::string, std::string>>;
    virtual ~ImpressaoModulo() = default;
    // Prints the template file with its variables (plain text) on the named printer ("" the system's
    // default), without a dialog; throws when it cannot.
    virtual void Imprimir(const std::string &modelo, const Variaveis &variaveis,
                          const std::string &impressora) = 0;
};

// The program's report layer.
class ImpressaoRelatorio : public ImpressaoModulo {
public:
    void Imprimir(const std::string &modelo, const Variaveis &variaveis,
                  const std::string &impressora) override;
};

// A drink of a ticket: its kind, size and the joined fruits and extras ("name, " after each).
struct Batido {
    std::string classe, tamanho, frutas, extras;
};

class TModuloComandos : public sale::ModuloPedidos {
public:
    explicit TModuloComandos(sale::SaleSession &sessao);

    // One tick of tmrModulo.
    void tmrModuloTimer() override;

    // Writes RESPOSTA{id}.xml (UTF-8, indented: tipo, resposta, mensagem), replacing an earlier one.
    virtual void RespondeModulo(int tipo, const std::string &resposta, const std::string &mensagem,
                                const std::string &id);
    // One BAIXA_ITENS row of a stock movement; nothing when no product has the code.
    void BaixaItemModulo(int codigo, double qtde);
    // Prints the drink ticket: Report/impmirvenasBatido.fr3, or for a sale order
    // Report/impmirvenasBatido{SufixoDanfe}.fr3 with the customer's name, on the kitchen printer (the
    // receipt printer when the till has none).
    void ImprimeBatido(const Batido &batido, bool pedidoVenda = false, const std::string &nomecli = {});

    // Where files of the order program that are not regular files (links, pipes, devices, folders under
    // a command, order or customer file's name) are set aside, in {program folder}/zorvana_module.
    static constexpr const char *kPastaAfastados = "errors";

    // The content of a file the order program hands over beside a command (ENV{id}.xml of a sale order):
    // empty when there is none. Throws EModulo when its writer still holds it, when it is too large, or
    // when it is not a regular file (then logged once and set aside, never read).
    std::optional<std::string> LerArquivoEntregue(const std::string &caminho);

    // The file's content read as XML; a file that cannot be read (malformed, nested too deep) is set
    // aside before the EModulo goes on, so it is never read again.
    NoXml LerXmlArquivo(const std::string &caminho, const std::string &conteudo);

    // {program folder}/zorvana_module and its Comandos folder.
    std::string PastaModulo() const;
    std::string PastaComandos() const;
    // The order program's window to the front, where the display allows it.
    void TrazModuloParaFrente();

    // --- What other parts of the till provide -----------------------------------------------------
    // The finished coupon of that number cancelled / reprinted (false: it was not).
    std::function<bool(const std::string &numero)> CancelaCupomFechado;
    std::function<bool(const std::string &numero)> ReimprimeCupomFechado;
    // Command 99, the sale order: writes its own answers. Unset: the command answers "ERRO".
    std::function<void(const std::string &texto, const std::string &id)> PedidoVenda;
    // Commands 9 and 10: a withdrawal (true) or a supply recorded with its value and reason; "" when
    // recorded, else the reason it was not.
    std::function<std::string(bool sangria, double valor, const std::string &motivo)> MovimentoCaixa;
    // Where withdrawal and supply vouchers go (the default printer).
    backoffice::DestinoComprovante DestinoComprovantes;
    // The drink ticket and the customer sheet.
    std::unique_ptr<ImpressaoModulo> impressao;

private:
    struct Comando {
        std::string id, arquivo;
    };
    std::optional<Comando> proximoComando();
    // Runs the command; the result goes into the final "OK" answer.
    std::string executar(const std::string &tipo, const std::string &texto, const std::string &id);
    void finalizarComErro(const std::string &tipo, const std::string &mensagem, const std::string &id,
                          const std::string &arquivo);

    std::string gaveta();
    std::string statusSefaz();
    std::string contador(const char *coluna);
    std::string cancelaUltimo();
    void batido(const std::string &id);
    void novoCliente(const std::string &id);
    void fichaCliente(const std::string &texto);
    void fechamento(bool fecharCaixa);
    void movimento(bool sangria, const std::string &texto);
    void cupomDoPedido(bool cancelar, const std::string &texto);
    void movimentosEstoque();
    void exportar(bool tudo);
    void timerModulo(bool ativo);
    // An entry that is not a regular file: logged once and moved to kPastaAfastados, never read.
    void afastar(const std::string &caminho, platform::os::TipoEntrada tipo, const char *motivo);
    std::function<void(const std::string &, platform::os::TipoEntrada)> afastarDoModulo();
    // A regular file that cannot be used (unreadable, too large): logged with the reason and moved to
    // kPastaAfastados (deleted when it cannot be moved), never read again.
    void afastarComando(const std::string &caminho, const std::string &motivo);

    sale::SaleSession &sessao_;
    bool ocupado_ = false;
    bool avisouJanela_ = false;
    std::set<std::string> recusados_; // command files refused once (logged once)
};

// Registers the order module's command handler for the program's sale screens.
void RegistrarModuloPedidos();

} // namespace zv::orders
