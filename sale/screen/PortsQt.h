#pragma once

// The program's own implementations of the sale's ports.

#include "app/PortaJanelasConsulta.h"
#include "sale/Ports.h"
#include "sale/SaleSession.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace zv::app {
class TContexto;
}

namespace zv::sale {

// Waits in a nested event loop that handles no user input.
class QtPauser : public Pauser {
public:
    void Pausar(int ms) override;
};

class SystemClock : public Clock {
public:
    QDateTime Agora() const override { return QDateTime::currentDateTime(); }
};

// The program's dialog box and message boxes (answered by the installed dialog driver in tests).
class AppDialogs : public Dialogs {
public:
    explicit AppDialogs(app::TContexto &contexto) : ctx_(contexto) {}
    bool ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo,
                      bool forcar = false, int espera = 0) override;
    bool CaixaMensagem(const std::string &texto, const std::string &titulo,
                       platform::ui::InfoDialogo::Tipo tipo, bool simNao = false) override;
    bool CaixaEntrada(const std::string &titulo, const std::string &rotulo, std::string &valor) override;
    void DefinirPai(QWidget *pai) { pai_ = pai; }

private:
    app::TContexto &ctx_;
    QPointer<QWidget> pai_;
};

// The windows of the other subsystems that exist in this program; the rest are not built yet and
// answer as the Windows port's defaults.
class AppWindows : public Windows {
public:
    explicit AppWindows(app::TContexto &contexto) : ctx_(contexto) {}
    bool SenhaSupervisor() override;
    void EncerrarPrograma() override;
    void MensagemOperador(const std::string &texto) override;
    bool Login() override;
    void Sangria() override;
    void Suprimento() override;
    void AberturaCaixa() override;
    void Fechamento(bool bFecharCaixa) override;
    void AlertaContingencia(const std::string &texto) override;
    void ImprimirRelatorio(const std::string &modelo, const Variaveis &variaveis) override;
    void MenuFiscal() override;
    void DefinirPai(QWidget *pai) { pai_ = pai; }
    // The goods exchange window (registered by the program) over the sale screen's session.
    void TrocaMercadoria(const TrocaCupom &troca) override;
    void DefinirSessao(SaleSession *sessao) { sessao_ = sessao; }
    // --- lookups (the program's registered windows; the session's hooks) ---
    void ConsultaPreco() override;
    void ConsultaClientes() override;
    void LocalizaCliente(app::ConsumidorDocumento &consumidor) override;
    // --- the document windows (the program's registered windows) ---
    void GerenciadorNFCe() override;
    void ListaComprovantes() override;
    void ListaVendas() override;
    void MeiosPagamento() override;
    app::GanchosVenda ganchos;

private:
    app::TContexto &ctx_;
    QPointer<QWidget> pai_;
    SaleSession *sessao_ = nullptr;
};

// The order module's program among the companion programs this program started (the main window ends
// it too): ended by its own process id only, never by name across the system.
class AppProcessControl : public ProcessControl {
public:
    explicit AppProcessControl(app::TContexto &contexto) : ctx_(contexto) {}
    bool IniciarModulo(const std::string &programa) override;
    bool ModuloEmExecucao() const override;
    void EncerrarModulo() override;

private:
    app::TContexto &ctx_;
    std::string programa_;
};

class AppInputLock : public InputLock {
public:
    void Bloquear(bool bloquear) override;
};

// The program's own ports for a sale session: Qt pauses and clock, the program's dialogs and windows, the
// companion processes, the input lock, and the fiscal status over the data module's NF-e component.
SalePorts PortasPrograma(app::TContexto &contexto);

} // namespace zv::sale
