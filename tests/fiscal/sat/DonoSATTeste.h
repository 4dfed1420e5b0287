/*
 * Gives the SAT classes an owner whose answers are plain public members, so a test can change a
 * value between two calls and see the effect.
 */
#pragma once

// The SAT component as the drivers and settings see it, filled by each test.

#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/sat/FscSATClass.h"

#include <string>

namespace satteste {

class DonoSAT : public zv::sat::IFscSATDono {
public:
    // Members are built in declaration order; config comes last, so the others exist when its
    // constructor receives the owner.
    DonoSAT() : config(this) {}

    std::string nomeDLL;
    std::string codigo = "12345678";
    int sessao = 1;
    // Counts calls to codigoDeAtivacao, letting tests check how often the code is requested.
    int leiturasCodigo = 0;
    std::string modelo = "CFe";
    zv::sat::TFscSATCalcPathEvent onCalcPath;
    zv::dfe::TDFeSSL ssl;
    zv::sat::TFscSATConfig config;

    std::string NomeDLL() const override { return nomeDLL; }
    std::string codigoDeAtivacao() override {
        ++leiturasCodigo;
        return codigo;
    }
    int numeroSessao() const override { return sessao; }
    std::string GetNomeModeloCFe() const override { return modelo; }
    const zv::sat::TFscSATConfig &Config() const override { return config; }
    const zv::sat::TFscSATCalcPathEvent &OnCalcPath() const override { return onCalcPath; }
    zv::dfe::TDFeSSL &SSL() override { return ssl; }
};

} // namespace satteste
