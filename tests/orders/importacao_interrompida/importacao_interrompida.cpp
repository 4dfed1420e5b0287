// The till as a separate program that hands a back-office document over into a coupon, for the tests that
// kill it: it starts the sale screen on the data root of ZORVANA_HOME (whose PARAMETROS name the back
// office), chooses the document in its window as the operator does, and kills itself with SIGKILL at a
// point of the import.
//
//   zv_importacao_interrompida --documento=prevenda|orcamento|mesa --codigo=<n>
//   --parar=importado|item|cabecalho|vendido
//
// --parar: "importado" once every item of the document is in the coupon, "item" as the printer takes the
// second item, "cabecalho" as it takes the coupon's header (the document claimed, no recovery row yet),
// "vendido" once the coupon, paid in cash, is recorded sold (as the screen takes the input back, before the
// back office hears of it).
// Exit 3 when the import never reached that point.

#include "interrupcao/CaixaInterrompido.h"

#include "app/LinhaComando.h"
#include "orders/frmMesas.h"
#include "orders/frmOrcamento_Abrir.h"
#include "orders/frmPre_Venda.h"
#include "platform/db/Query.h"

#include <QTableWidget>
#include <QTimer>

#include <iostream>

namespace {

using namespace zv;
using namespace zv::test::interrupcao;

std::string argumento(int argc, char **argv, const std::string &nome) {
    const std::string prefixo = "--" + nome + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefixo, 0) == 0)
            return std::string(argv[i]).substr(prefixo.size());
    return {};
}

void morrer() {
    ::kill(::getpid(), SIGKILL);
}

// The input lock of the screen, which stops the program the first time the input is given back with a live
// sale recorded.
struct BloqueioAteVenda : sale::InputLock {
    explicit BloqueioAteVenda(platform::db::Conexao &local) : local_(local) {}
    void Bloquear(bool bloquear) override {
        if (bloquear || !armado)
            return;
        platform::db::Query q(local_, "select count(*) from CUPOM where CANCELADO = 0");
        q.exec();
        if (q.next() && q.value(0).toInt() > 0)
            morrer();
    }
    bool armado = false;

private:
    platform::db::Conexao &local_;
};

// The row of that code (column 0) selected and the key pressed, as the operator does in the window.
void escolher(QTableWidget *grade, const QString &codigo, Qt::Key tecla) {
    for (int l = 0; l < grade->rowCount(); ++l)
        if (grade->item(l, 0) && grade->item(l, 0)->text() == codigo)
            grade->selectRow(l);
    QTest::keyClick(grade, tecla);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string documento = argumento(argc, argv, "documento");
    const QString codigo = QString::fromStdString(argumento(argc, argv, "codigo"));
    const std::string parar = argumento(argc, argv, "parar");

    app::TContexto contexto(app::LinhaComando::Ler({"-firebird"}));
    auto erro = [](const std::string &texto, const std::string &titulo) {
        std::cerr << titulo << ": " << texto << '\n';
    };
    contexto.exibirErro = erro;
    contexto.frmmodulo = std::make_unique<app::Tfrmmodulo>(contexto.settings, contexto.logs, contexto.modulo,
                                                           contexto.principal, contexto.linha, erro);
    if (!contexto.frmmodulo->DataModuleCreate())
        return 2;
    PrepararMemoria(contexto);
    orders::RegistrarJanelaPreVenda();
    orders::RegistrarJanelaOrcamento();
    orders::RegistrarJanelasMesa();

    int itens = 0;
    BloqueioAteVenda *bloqueio = nullptr;
    Tela t(
        contexto, {},
        [&](const std::string &chamada) {
            if (chamada == "item" && ++itens == 2 && parar == "item")
                morrer();
            if (chamada == "cabecalho" && parar == "cabecalho")
                morrer();
        },
        false,
        [&](sale::SalePorts &p) {
            auto b = std::make_unique<BloqueioAteVenda>(contexto.frmmodulo->Local());
            bloqueio = b.get();
            p.bloqueio = std::move(b);
        });
    QTimer::singleShot(0, [&] {
        QWidget *janela = QApplication::activeModalWidget();
        if (!janela)
            return;
        QApplication::setActiveWindow(janela);
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(janela);
        if (auto *j = qobject_cast<orders::TfrmPre_Venda *>(janela)) {
            escolher(j->grid_venda, codigo, Qt::Key_F2);
        } else if (auto *j = qobject_cast<orders::TfrmMesas *>(janela)) {
            escolher(j->grid_venda, codigo, Qt::Key_F2);
        } else if (auto *j = qobject_cast<orders::TfrmOrcamento_Abrir *>(janela)) {
            j->ed_numero->setText(codigo);
            QTest::keyClick(j->ed_numero, Qt::Key_Return);
            escolher(j->grid, codigo, Qt::Key_F3);
        }
        if (janela->isVisible())
            janela->close();
    });
    t.frm->ed_barra->setFocus();
    if (documento == "prevenda")
        t.tecla(Qt::Key_F9);
    else if (documento == "mesa")
        QTest::keyClick(t.foco(), Qt::Key_E, Qt::ControlModifier);
    else if (documento == "orcamento")
        QTest::keyClick(t.foco(), Qt::Key_M, Qt::ControlModifier);
    if (parar == "importado" && t.s().cupom.Aberto() && t.s().cupomAberto.quantidadeItens > 0)
        morrer();
    if (parar == "vendido" && t.s().cupom.Aberto() && t.s().cupomAberto.quantidadeItens > 0) {
        bloqueio->armado = true;
        t.fechar("100,00");
    }
    std::cerr << "importação não chegou ao ponto: " << t.s().TextoDisplay << '\n';
    t.queda();
    contexto.frmmodulo.reset();
    return 3;
}
