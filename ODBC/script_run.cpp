#include "script_run.h"

#include <algorithm>
#include <cerrno>

#include "error_text.h"
#include "parser.h"
#include "script_cache.h"
#include "varact.h"
#include "varcon.h"

namespace kxodbc {
namespace {

int RowOf(const RunRequest& request) {
  if (request.row_argument < 0 || request.parameters.empty()) return 0;
  const size_t at = std::min(static_cast<size_t>(request.row_argument),
                             request.parameters.size() - 1);
  return request.parameters[at].integer_value;
}

// After the statement's index. Result variables are found or made as they
// are listed; the SQL text must follow ":" or the list's "=".
bool ReadSqlStatement(Reader& reader, RunVariables& variables, StatementExecutor& executor,
                      int index, SqlStatement* statement, OD_Error* error) {
  statement->connection = index;
  statement->results.clear();
  TokenValue token;
  if (!reader.NextToken(&token, error)) return false;
  if (token.kind != Token::kColon) {
    SetError(error, kExpectedColon, reader.line(), reader.column());
    return false;
  }
  if (!reader.NextToken(&token, error)) return false;
  if (token.kind == Token::kVariable) {
    for (;;) {
      const FoundVariable result = variables.FindOrMake(token.text);
      if (!result) {
        SetError(error, kGeneralProblem, reader.line(), reader.column(), token.text);
        return false;
      }
      statement->results.push_back(result.variable);
      if (!reader.NextToken(&token, error)) return false;
      if (token.kind == Token::kEquals) break;
      if (token.kind != Token::kComma) {
        SetError(error, kExpectedEquals, reader.line(), reader.column());
        return false;
      }
      if (!reader.NextToken(&token, error)) return false;
      if (token.kind != Token::kVariable) {
        SetError(error, kExtraComma, reader.line(), reader.column());
        return false;
      }
    }
    if (!reader.NextToken(&token, error)) return false;
  }
  if (token.kind != Token::kSqlStart) {
    SetError(error, kExpectedSql, reader.line(), reader.column());
    return false;
  }
  return reader.ReadSqlText(variables, executor.ReadersOf(index), &statement->text,
                            &statement->parameters, error);
}

enum class Step { kGoOn, kEndOfBlock, kNoRow, kError };

class BlockRun {
 public:
  BlockRun(Reader& reader, RunVariables& variables, StatementExecutor& executor,
           const RunRequest& request, OD_Error* error)
      : reader_(reader),
        variables_(variables),
        executor_(executor),
        request_(request),
        error_(error) {}

  RunResult Run() {
    for (;;) {
      switch (Next()) {
        case Step::kGoOn: break;
        case Step::kEndOfBlock: return executed_ > 0 ? kRanStatements : kRanNothing;
        case Step::kNoRow: return kNoRow;
        case Step::kError: return kRunError;
      }
    }
  }

 private:
  Step Next() {
    TokenValue token;
    if (!reader_.NextToken(&token, error_)) return Step::kError;
    switch (token.kind) {
      case Token::kEndOfFile:
      case Token::kEndOfBlock:
        return Step::kEndOfBlock;
      case Token::kVariable:
        if (!RunAssignment(reader_, variables_, token.text, error_)) return Step::kError;
        ++executed_;
        return Step::kGoOn;
      case Token::kOpenBracket:
        return RunCondition(reader_, variables_, error_) ? Step::kGoOn : Step::kError;
      case Token::kInteger:
        return Execute(token.integer);
      case Token::kSqlStart:  // SQL text without index and colon
        reader_.SkipRestOfLine();
        return Step::kGoOn;
      default:
        return Step::kGoOn;
    }
  }

  Step Execute(int index) {
    SqlStatement statement;
    if (!ReadSqlStatement(reader_, variables_, executor_, index, &statement, error_)) {
      return Step::kError;
    }
    // The row variable is read at each statement: the block may set it.
    switch (executor_.Execute(statement, RowOf(request_), error_)) {
      case ExecuteResult::kDone:
        ++executed_;
        return Step::kGoOn;
      case ExecuteResult::kNoRow:
        return Step::kNoRow;
      case ExecuteResult::kError:
        break;
    }
    // Execution errors sit at the statement's line end, where the reader
    // stopped; code 3 keeps its own position.
    if (error_->code != kProgramError) {
      error_->line = reader_.line();
      error_->column = reader_.column();
    }
    return Step::kError;
  }

  Reader& reader_;
  RunVariables& variables_;
  StatementExecutor& executor_;
  const RunRequest& request_;
  OD_Error* error_;
  int executed_ = 0;
};

}  // namespace

RunResult RunScript(const RunRequest& request, ConnectionList& connections,
                    StatementExecutor& executor, OD_Error* error) {
  ClearError(error);
  std::shared_ptr<const ScriptText> script;
  // Only a regular file within the text-file limit is read: a FIFO or a
  // device named as the script must not hang the caller. A script past the
  // limit was opened, so it says why it is not run.
  if (const int rc = ProcessScriptCache().Get(request.path, &script); rc != 0) {
    if (rc != EFBIG) return kFileNotOpened;
    SetError(error, kFileTooLarge, -1, -1);
    return kRunError;
  }
  Reader reader(std::move(script));
  if (!reader.ReadConnectionLines(connections, error)) return kRunError;
  if (!reader.FindSection(request.section)) return kNoSection;
  if (!reader.FindSubsection(request.subsection)) return kNoSubsection;
  RunVariables variables(request.parameters, request.returns);
  BlockRun run(reader, variables, executor, request, error);
  return run.Run();
}

}  // namespace kxodbc
