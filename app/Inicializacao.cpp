#include "app/Inicializacao.h"

#include "app/AtualizadorEsquema.h"
#include "app/FireDacFirebirdConnection.h"

#include <iostream>

namespace zv::app {

int ExecutarAtualizacaoEsquema(const LinhaComando &linha, platform::os::Settings &settings,
                               platform::os::ProgramLogs &logs) {
    try {
        TFireDacFirebirdConnection modulo(settings);
        modulo.DataModuleCreate(linha);
        auto &conexao = modulo.CreateConnection();
        const auto feitos = AtualizadorEsquema(conexao).Atualizar();
        AtualizadorEsquema::ChavearParametros(conexao);
        logs.Log("Estrutura do banco de dados atualizada: " + std::to_string(feitos.size()) + " alterações.");
        return 0;
    } catch (const std::exception &e) {
        logs.Log(e.what());
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace zv::app
