#pragma once

// Fakes of the sale's ports for the tests of the sale: they record what the sale asked and answer from
// scripts. A SessaoTeste bundles a seeded database, the data module and a session over these fakes.

#include "app/BancoTeste.h"
#include "platform/os/Paths.h"
#include "sale/Ports.h"
#include "sale/SaleSession.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::test {

struct PausaFalsa : sale::Pauser {
    std::vector<int> pausas;
    void Pausar(int ms) override { pausas.push_back(ms); }
};

struct RelogioFixo : sale::Clock {
    QDateTime agora = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5));
    QDateTime Agora() const override { return agora; }
};

struct DialogosFalsos : sale::Dialogs {
    struct Visto {
        std::string texto, titulo;
        int espera = 0; // seconds the dialog's buttons stay disabled
    };
    std::vector<Visto> vistos;
    std::deque<bool> respostas; // empty: confirmed
    // Runs as each dialog opens, before its answer: what the till had stored by then.
    std::function<void(const Visto &)> aoExibir;
    bool responder() {
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    bool ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo, bool,
                      int espera) override {
        vistos.push_back({texto, titulo, espera});
        if (aoExibir)
            aoExibir(vistos.back());
        return responder();
    }
    bool CaixaMensagem(const std::string &texto, const std::string &titulo, platform::ui::InfoDialogo::Tipo,
                       bool) override {
        vistos.push_back({texto, titulo});
        if (aoExibir)
            aoExibir(vistos.back());
        return responder();
    }
    // Answers of the input box in order: a text typed and confirmed, or nullopt for Cancelar (also when
    // none is left).
    std::deque<std::optional<std::string>> entradas;
    bool CaixaEntrada(const std::string &titulo, const std::string &rotulo, std::string &valor) override {
        vistos.push_back({rotulo, titulo});
        if (entradas.empty() || !entradas.front()) {
            if (!entradas.empty())
                entradas.pop_front();
            return false;
        }
        valor = *entradas.front();
        entradas.pop_front();
        return true;
    }
};

// Records each window the sale opened; the supervisor and the login answer as scripted.
struct JanelasFalsas : sale::Windows {
    std::vector<std::string> abertas;
    bool supervisorAceita = true;
    bool loginOk = true;
    std::string alerta;
    bool SenhaSupervisor() override {
        abertas.push_back("SenhaSupervisor");
        return supervisorAceita;
    }
    bool Login() override {
        abertas.push_back("Login");
        return loginOk;
    }
    void ConsultaPreco() override { abertas.push_back("ConsultaPreco"); }
    void ConsultaClientes() override { abertas.push_back("ConsultaClientes"); }
    // What the operator picks in the locator, over the consumer the sale hands it.
    std::function<void(app::ConsumidorDocumento &)> escolheCliente;
    void LocalizaCliente(app::ConsumidorDocumento &consumidor) override {
        abertas.push_back("LocalizaCliente");
        if (escolheCliente)
            escolheCliente(consumidor);
    }
    void MenuFiscal() override { abertas.push_back("MenuFiscal"); }
    void GerenciadorNFCe() override { abertas.push_back("GerenciadorNFCe"); }
    void ListaComprovantes() override { abertas.push_back("ListaComprovantes"); }
    void ListaVendas() override { abertas.push_back("ListaVendas"); }
    void Fechamento(bool fecharCaixa) override {
        abertas.push_back(fecharCaixa ? "FechamentoCaixa" : "FechamentoOperador");
    }
    void Sangria() override { abertas.push_back("Sangria"); }
    void Suprimento() override { abertas.push_back("Suprimento"); }
    void ContasReceber() override { abertas.push_back("ContasReceber"); }
    void Abastecimentos() override { abertas.push_back("Abastecimentos"); }
    void TefAdministrativo() override { abertas.push_back("TefAdministrativo"); }
    std::vector<sale::TrocaCupom> trocas;
    void TrocaMercadoria(const sale::TrocaCupom &troca) override {
        abertas.push_back("TrocaMercadoria");
        trocas.push_back(troca);
    }
    Variaveis variaveis;
    std::function<void(const std::string &modelo)> aoImprimir; // runs as the report prints
    void ImprimirRelatorio(const std::string &modelo, const Variaveis &v) override {
        abertas.push_back("Relatorio " + modelo);
        variaveis = v;
        if (aoImprimir)
            aoImprimir(modelo);
    }
    void AlertaContingencia(const std::string &texto) override { alerta = texto; }
    void EncerrarPrograma() override { abertas.push_back("EncerrarPrograma"); }
    std::vector<std::string> mensagens; // the wait window's texts ("" hides it)
    void MensagemOperador(const std::string &texto) override { mensagens.push_back(texto); }
};

struct ProcessosFalsos : sale::ProcessControl {
    bool rodando = false;
    int encerrados = 0;
    int iniciados = 0;
    bool IniciarModulo(const std::string &) override {
        ++iniciados;
        return rodando = true;
    }
    bool ModuloEmExecucao() const override { return rodando; }
    void EncerrarModulo() override {
        if (rodando)
            ++encerrados;
        rodando = false;
    }
};

struct BloqueioFalso : sale::InputLock {
    std::vector<bool> chamadas;
    void Bloquear(bool b) override { chamadas.push_back(b); }
};

// Status answers: a code, or an exception when `falha` is set.
struct FiscalFalso : sale::FiscalStatus {
    int codigo = 107;
    bool falha = false;
    bool satInicializado = true;
    int pedidosStatus = 0;
    // The calls in order ("ConfigurarNFCe", "ValidadeCertificado"); the certificate's expiry (none: no
    // certificate, the call raises).
    std::vector<std::string> chamadas;
    std::optional<QDateTime> validade;
    void ConfigurarNFCe() override { chamadas.push_back("ConfigurarNFCe"); }
    QDateTime ValidadeCertificado() override {
        chamadas.push_back("ValidadeCertificado");
        if (!validade)
            throw std::runtime_error("sem certificado");
        return *validade;
    }
    int StatusServico() override {
        ++pedidosStatus;
        if (falha)
            throw std::runtime_error("sem conexão");
        return codigo;
    }
    void ConfigurarSat() override {}
    bool InicializarSat() override {
        if (falha)
            throw std::runtime_error("sem SAT");
        return satInicializado;
    }
};

// The fakes a sale session starts from, kept in `vistos` (when given) for the test to look at or answer
// through; a test replaces the ports it needs its own of. The session holds only stand-ins that pass each
// call on to the fakes, which it shares with whoever keeps them here: a fake stays valid after the
// session it served is gone, and a session started again answers from the same fakes.
struct FalsosVenda {
    std::shared_ptr<PausaFalsa> pausa;
    std::shared_ptr<RelogioFixo> relogio;
    std::shared_ptr<DialogosFalsos> dialogos;
    std::shared_ptr<JanelasFalsas> janelas;
    std::shared_ptr<ProcessosFalsos> processos;
    std::shared_ptr<BloqueioFalso> bloqueio;
    std::shared_ptr<FiscalFalso> fiscal;
};

// The stand-ins the session owns, each passing every call on to its shared fake. Every virtual of the
// port is passed on, so a fake's override is never bypassed.
struct RepassePausa : sale::Pauser {
    std::shared_ptr<PausaFalsa> f;
    void Pausar(int ms) override { f->Pausar(ms); }
};
struct RepasseRelogio : sale::Clock {
    std::shared_ptr<RelogioFixo> f;
    QDateTime Agora() const override { return f->Agora(); }
};
struct RepasseDialogos : sale::Dialogs {
    std::shared_ptr<DialogosFalsos> f;
    bool ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo,
                      bool forcar, int espera) override {
        return f->ExibeDialogo(texto, titulo, tipo, forcar, espera);
    }
    bool CaixaMensagem(const std::string &texto, const std::string &titulo,
                       platform::ui::InfoDialogo::Tipo tipo, bool simNao) override {
        return f->CaixaMensagem(texto, titulo, tipo, simNao);
    }
    bool CaixaEntrada(const std::string &titulo, const std::string &rotulo, std::string &valor) override {
        return f->CaixaEntrada(titulo, rotulo, valor);
    }
};
struct RepasseJanelas : sale::Windows {
    std::shared_ptr<JanelasFalsas> f;
    bool SenhaSupervisor() override { return f->SenhaSupervisor(); }
    bool Login() override { return f->Login(); }
    void ConsultaPreco() override { f->ConsultaPreco(); }
    void ConsultaClientes() override { f->ConsultaClientes(); }
    void LocalizaCliente(app::ConsumidorDocumento &consumidor) override { f->LocalizaCliente(consumidor); }
    void MenuFiscal() override { f->MenuFiscal(); }
    void GerenciadorNFCe() override { f->GerenciadorNFCe(); }
    void ListaComprovantes() override { f->ListaComprovantes(); }
    void ListaVendas() override { f->ListaVendas(); }
    void MeiosPagamento() override { f->MeiosPagamento(); }
    void Fechamento(bool fecharCaixa) override { f->Fechamento(fecharCaixa); }
    void Sangria() override { f->Sangria(); }
    void Suprimento() override { f->Suprimento(); }
    void AberturaCaixa() override { f->AberturaCaixa(); }
    void ContasReceber() override { f->ContasReceber(); }
    void Abastecimentos() override { f->Abastecimentos(); }
    void TefAdministrativo() override { f->TefAdministrativo(); }
    void TrocaMercadoria(const sale::TrocaCupom &troca) override { f->TrocaMercadoria(troca); }
    void ImprimirRelatorio(const std::string &modelo, const Variaveis &v) override {
        f->ImprimirRelatorio(modelo, v);
    }
    void AlertaContingencia(const std::string &texto) override { f->AlertaContingencia(texto); }
    void EncerrarPrograma() override { f->EncerrarPrograma(); }
    void MensagemOperador(const std::string &texto) override { f->MensagemOperador(texto); }
};
struct RepasseProcessos : sale::ProcessControl {
    std::shared_ptr<ProcessosFalsos> f;
    bool IniciarModulo(const std::string &programa) override { return f->IniciarModulo(programa); }
    bool ModuloEmExecucao() const override { return f->ModuloEmExecucao(); }
    void EncerrarModulo() override { f->EncerrarModulo(); }
};
struct RepasseBloqueio : sale::InputLock {
    std::shared_ptr<BloqueioFalso> f;
    void Bloquear(bool b) override { f->Bloquear(b); }
};
struct RepasseFiscal : sale::FiscalStatus {
    std::shared_ptr<FiscalFalso> f;
    void ConfigurarNFCe() override { f->ConfigurarNFCe(); }
    int StatusServico() override { return f->StatusServico(); }
    void ConfigurarSat() override { f->ConfigurarSat(); }
    bool InicializarSat() override { return f->InicializarSat(); }
    QDateTime ValidadeCertificado() override { return f->ValidadeCertificado(); }
};

template <class Repasse, class Falso> std::unique_ptr<Repasse> Repassar(std::shared_ptr<Falso> &falso) {
    if (!falso)
        falso = std::make_shared<Falso>();
    auto r = std::make_unique<Repasse>();
    r->f = falso;
    return r;
}

// Ports over the fakes of `vistos` (those it lacks are made there), or over fakes of their own.
inline sale::SalePorts PortasFalsas(FalsosVenda *vistos = nullptr) {
    FalsosVenda proprios;
    FalsosVenda &f = vistos ? *vistos : proprios;
    sale::SalePorts p;
    p.pausa = Repassar<RepassePausa>(f.pausa);
    p.relogio = Repassar<RepasseRelogio>(f.relogio);
    p.dialogos = Repassar<RepasseDialogos>(f.dialogos);
    p.janelas = Repassar<RepasseJanelas>(f.janelas);
    p.processos = Repassar<RepasseProcessos>(f.processos);
    p.bloqueio = Repassar<RepasseBloqueio>(f.bloqueio);
    p.fiscal = Repassar<RepasseFiscal>(f.fiscal);
    return p;
}

// A seeded till (one PARAMETROS row, till 1) with its data module and fakes for every port. The session
// itself is made by NovaSessao, after the test has set the rows it needs. The fakes of its FalsosVenda
// part are the test's for its whole length: every session made here (a till started again after a stop)
// answers from them, and a test may script them before or after a session ends.
struct SessaoTeste : FalsosVenda {
    BancoTeste b;

    SessaoTeste() : b({"-firebird"}, false) {
        b.CopiarBancoModelo();
        if (!b.CriarModulo())
            throw std::runtime_error(b.erros.empty() ? "data module" : b.erros.front());
        // The login found the till open: the screen's start asks for no opening.
        b.contexto->principal.CaixaAberto = true;
        PortasFalsas(this);
        // The store's issuer, without which the sale screen does not start.
        b.Sql("INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, UF) VALUES ('000001', 1, "
              "'LOJA DE TESTE LTDA', 'LOJA DE TESTE', '11222333000181', '110042490114', 'SP')");
    }

    sale::SalePorts Portas() {
        sale::SalePorts p = PortasFalsas(this);
        if (ajustarPortas)
            ajustarPortas(p);
        return p;
    }
    // Changes the next sessions' ports before they start (answers of a fake, a port of the test's own).
    std::function<void(sale::SalePorts &)> ajustarPortas;

    std::unique_ptr<sale::SaleSession> NovaSessao() {
        return std::make_unique<sale::SaleSession>(*b.contexto, Portas());
    }

    long long Inteiro(const std::string &sql) {
        platform::db::Query q(*b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    std::string DisplayLog() const {
        std::ifstream f(b.pasta() + "/PDV/logDisplay.txt", std::ios::binary);
        return platform::os::AnsiParaUtf8(std::string((std::istreambuf_iterator<char>(f)), {}));
    }
};

} // namespace zv::test
