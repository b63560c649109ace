-- Run by nvim_test.sh inside Neovim: every check writes its failure to PDR_RESULT and quits.
local env = vim.env

local function finish(result)
  local out = io.open(env.PDR_RESULT, "w")
  out:write(result)
  out:close()
  vim.cmd(result == "passed" and "qall!" or "cquit! 1")
end

local function check(ok, what)
  if not ok then
    finish("failed: " .. what)
    error(what)
  end
end

local function read_bytes(path)
  local file = io.open(path, "rb")
  local bytes = file:read("*a")
  file:close()
  return bytes
end

local ok, failure = pcall(function()
  dofile(env.PDR_SNIPPET).setup({ cmd = { env.PDRLINT, "--lsp", "--no-config" } })
  vim.cmd("edit " .. vim.fn.fnameescape(env.PDR_FILE))
  local buf = vim.api.nvim_get_current_buf()
  check(vim.bo[buf].filetype == "pdr", "filetype is " .. vim.bo[buf].filetype)
  check(vim.bo[buf].fileformat == "dos", "fileformat is " .. vim.bo[buf].fileformat)

  -- The diagnostics: the findings of pdrlint --format=json, code and line, and the verdict.
  local expected = {}
  for line in io.lines(env.PDR_EXPECTED) do
    local finding = vim.fn.json_decode(line)
    if finding.code then
      table.insert(expected, finding.code .. "@" .. (finding.line - 1))
    end
  end
  check(#expected >= 2, "pdrlint found " .. #expected .. " findings")
  check(vim.wait(10000, function()
    return #vim.diagnostic.get(buf) > #expected
  end, 50), "no diagnostics came")
  local found = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(buf)) do
    local lsp = diagnostic.user_data and diagnostic.user_data.lsp or {}
    local code = diagnostic.code or lsp.code
    if code then
      table.insert(found, code .. "@" .. diagnostic.lnum)
    end
  end
  table.sort(expected)
  table.sort(found)
  check(vim.inspect(found) == vim.inspect(expected),
    "diagnostics " .. vim.inspect(found) .. ", pdrlint " .. vim.inspect(expected))

  local client = vim.lsp.get_active_clients()[1]
  check(client ~= nil and client.name == "pdrlint", "no pdrlint client")
  local document = { uri = vim.uri_from_bufnr(buf) }

  -- Hover on the empty version's line explains PDR302.
  local version_line
  for number, text in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    if text:find(":VERSION:", 1, true) then
      version_line = number - 1
    end
  end
  local hover = client.request_sync("textDocument/hover",
    { textDocument = document, position = { line = version_line, character = 8 } }, 5000, buf)
  check(hover and hover.result and hover.result.contents.value:find("PDR302", 1, true),
    "hover: " .. vim.inspect(hover))

  -- The outline: the 33 fields, the first on line 0.
  local symbols = client.request_sync("textDocument/documentSymbol", { textDocument = document },
    5000, buf)
  check(symbols and symbols.result and #symbols.result == 33, "symbols: " .. vim.inspect(symbols))
  check(symbols.result[1].name == ":PROGRAM NAME:", "first symbol " .. symbols.result[1].name)

  -- The fix-all, applied, is what pdrlint --fix wrote.
  local actions = client.request_sync("textDocument/codeAction", {
    textDocument = document,
    range = { start = { line = 0, character = 0 }, ["end"] = { line = 0, character = 0 } },
    context = { diagnostics = {}, only = { "source.fixAll" } },
  }, 5000, buf)
  check(actions and actions.result and #actions.result == 1, "actions: " .. vim.inspect(actions))
  check(actions.result[1].kind == "source.fixAll.pdrlint", "kind " .. actions.result[1].kind)
  vim.lsp.util.apply_workspace_edit(actions.result[1].edit, "utf-16")
  local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  local text = table.concat(lines, "\r\n") .. (vim.bo[buf].eol and "\r\n" or "")
  check(text == read_bytes(env.PDR_FIXED), "the fixed buffer is not pdrlint --fix's output")

  vim.lsp.stop_client(client.id)
  check(vim.wait(5000, function()
    return client.is_stopped()
  end, 50), "the server did not stop")
end)
if ok then
  finish("passed")
else
  finish("failed: " .. tostring(failure))
end
