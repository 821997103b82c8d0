-- Loads the Neovim set-up snippet with the language client stubbed, opens two Norv buffers and
-- checks the file type, the comment format, and that one server serves both buffers with the
-- command the settings ask for. Quits with status 1 on the first failed check.
local started, attached = {}, {}
vim.lsp.start_client = function(config)
  table.insert(started, config)
  return 41
end
vim.lsp.get_client_by_id = function(id) return { id = id } end
vim.lsp.buf_attach_client = function(buffer, id) table.insert(attached, { buffer, id }) end

local ok, problem = pcall(function()
  vim.g.norv_lsp = "/opt/norv/bin/norv-lsp"
  vim.g.norv_host_functions = "host.json"
  vim.cmd("filetype on")
  dofile(NORV_SNIPPET)
  vim.cmd("edit first.norv")
  assert(vim.bo.filetype == "norv", "file type: " .. vim.bo.filetype)
  assert(vim.bo.commentstring == "// %s", "comment string: " .. vim.bo.commentstring)
  vim.cmd("edit second.norv")
  assert(#started == 1, "servers started: " .. #started)
  assert(vim.deep_equal(started[1].cmd, { "/opt/norv/bin/norv-lsp", "--host-functions", "host.json" }),
    "command: " .. vim.inspect(started[1].cmd))
  assert(#attached == 2 and attached[1][2] == 41 and attached[2][2] == 41, "attached: " .. vim.inspect(attached))
  assert(attached[1][1] ~= attached[2][1], "both attachments went to one buffer")
end)
if ok then
  vim.cmd("qall!")
else
  io.stderr:write(tostring(problem) .. "\n")
  vim.cmd("cquit 1")
end
