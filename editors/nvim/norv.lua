-- Norv in Neovim (0.7 or later): the file type, comments, and norv-lsp for diagnostics,
-- completion, hover, go-to-definition, rename and semantic highlighting.
-- Put this file in ~/.config/nvim/plugin/ (or source it from init.lua). Set vim.g.norv_lsp to
-- the server's path when norv-lsp is not on the PATH, and vim.g.norv_host_functions to a JSON
-- file that describes a host's functions.

vim.api.nvim_create_autocmd({ "BufNewFile", "BufRead" }, { pattern = "*.norv", command = "setfiletype norv" })

-- Suggested keys, set in every buffer the server attaches to.
local function on_attach(_, buffer)
  local map = function(keys, action) vim.keymap.set("n", keys, action, { buffer = buffer }) end
  map("gd", vim.lsp.buf.definition)
  map("gr", vim.lsp.buf.references)
  map("K", vim.lsp.buf.hover)
  map("<leader>rn", vim.lsp.buf.rename)
  map("]d", vim.diagnostic.goto_next)
  map("[d", vim.diagnostic.goto_prev)
  vim.bo[buffer].omnifunc = "v:lua.vim.lsp.omnifunc"
end

-- One server serves every Norv buffer of the session.
local client_id

vim.api.nvim_create_autocmd("FileType", {
  pattern = "norv",
  callback = function(args)
    vim.bo[args.buf].commentstring = "// %s"
    vim.bo[args.buf].comments = "s1:/*,mb:*,ex:*/,://"
    vim.bo[args.buf].cindent = true

    if not client_id or vim.lsp.get_client_by_id(client_id) == nil then
      local cmd = { vim.g.norv_lsp or "norv-lsp" }
      if vim.g.norv_host_functions then
        vim.list_extend(cmd, { "--host-functions", vim.g.norv_host_functions })
      end
      client_id = vim.lsp.start_client({
        name = "norv-lsp",
        cmd = cmd,
        root_dir = vim.fn.getcwd(),
        on_attach = on_attach,
      })
    end
    if client_id then vim.lsp.buf_attach_client(args.buf, client_id) end
  end,
})
