-- pdrlint's language server for README.PDR (any case) and *.PDR files, in Neovim 0.7 or later.
-- In init.lua:
--   dofile("/path/to/pdrchk/editors/nvim/pdr.lua").setup()
-- or with options: setup({ cmd = { "/opt/pdrchk/bin/pdrlint", "--lsp" },
--                          init_options = { codeUrl = "https://example.org/codes#{code}" } })
local M = {}

-- The folder of this file: its syntax/ folder joins the runtime path.
local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)") or "./"

local function start(bufnr, opts)
  local client = M.client_id and vim.lsp.get_client_by_id(M.client_id)
  if not client or client.is_stopped() then
    M.client_id = vim.lsp.start_client({
      name = "pdrlint",
      cmd = opts.cmd or { "pdrlint", "--lsp" },
      root_dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(bufnr), ":p:h"),
      init_options = opts.init_options,
    })
  end
  if M.client_id then
    vim.lsp.buf_attach_client(bufnr, M.client_id)
  end
end

function M.setup(opts)
  opts = opts or {}
  vim.opt.runtimepath:append(here)
  local group = vim.api.nvim_create_augroup("pdrlint", { clear = true })
  -- Patterns are case-sensitive on most systems: README.PDR, readme.pdr, Readme.Pdr ...
  vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, {
    group = group,
    pattern = { "*.[Pp][Dd][Rr]" },
    callback = function()
      vim.bo.filetype = "pdr"
    end,
  })
  vim.api.nvim_create_autocmd("FileType", {
    group = group,
    pattern = "pdr",
    callback = function(args)
      start(args.buf, opts)
    end,
  })
end

return M
