/*
 * Lets an emitter run with no screen: what it reports becomes one text line per call in chamadas,
 * so a test can compare the whole sequence. A note bound by VinculaNota is what NotaVinculada
 * answers until DesvinculaNota clears it. Nothing here waits or asks.
 */
#pragma once

// A port of the document's emission for tests that run an emitter without a sale session.

#include "platform/db/Query.h"
#include "sale/PortaEmissao.h"

#include <optional>
#include <string>
#include <vector>

namespace zv::test {

// Records each call in order (the clock and the reading of the bound note apart) and keeps the note bound.
struct PortaGravada : sale::PortaEmissao {
    // Stands still until a test assigns another time.
    QDateTime agora = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5));
    std::vector<std::string> chamadas;
    std::optional<sale::RecoveryStore::NotaEnviada> vinculada;
    std::optional<sale::ContingenciaNFCe> contingencia;

    void Progresso(const std::string &texto) override { chamadas.push_back("Progresso " + texto); }
    void Atualiza() override { chamadas.push_back("Atualiza"); }
    void MostraModo(const std::string &texto, sale::Cor) override { chamadas.push_back("Modo " + texto); }
    void Mensagem(const std::string &texto, const std::string &titulo,
                  platform::ui::InfoDialogo::Tipo) override {
        // Keeps the text before the first carriage return: "A\rB" gives "A"; with none, find
        // returns npos and substr keeps it whole.
        chamadas.push_back("Mensagem " + titulo + ": " + texto.substr(0, texto.find('\r')));
    }
    bool Dialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo) override {
        chamadas.push_back("Dialogo " + titulo + ": " + texto.substr(0, texto.find('\r')));
        // Always true, so a run follows only that answer.
        return true;
    }
    void LiberaEntrada() override { chamadas.push_back("LiberaEntrada"); }
    QDateTime Agora() override { return agora; }
    void VinculaNota(const sale::RecoveryStore::NotaEnviada &nota, platform::db::Transaction *t) override {
        chamadas.push_back("VinculaNota " + std::to_string(nota.numero));
        vinculada = nota;
        // Commits the caller's transaction, which can't be rolled back afterwards; null leaves
        // only the copy in memory.
        if (t)
            t->commit();
    }
    std::optional<sale::RecoveryStore::NotaEnviada> NotaVinculada() override { return vinculada; }
    void MarcaNotaRespondida() override {
        chamadas.push_back("MarcaNotaRespondida");
        // With no note bound, the call is still recorded but nothing is marked.
        if (vinculada)
            vinculada->respondida = true;
    }
    void DesvinculaNota() override {
        chamadas.push_back("DesvinculaNota");
        vinculada.reset();
    }
    void AguardaNota(int numero) override { chamadas.push_back("AguardaNota " + std::to_string(numero)); }
    void GuardaContingencia(const sale::ContingenciaNFCe &c) override {
        chamadas.push_back("GuardaContingencia");
        // A later call replaces this one, while chamadas shows both.
        contingencia = c;
    }
};

} // namespace zv::test
