-- Neovim's own language client drives norv-lsp: it opens a script with two errors and checks
-- the diagnostics, a hover, a completion and a go-to-definition, writing every request and
-- result to a transcript. Run as:
--   NORV_LSP=build/norv-lsp NORV_LSP_SCRIPT=two-errors.norv NORV_LSP_TRANSCRIPT=out.txt \
--     nvim --headless --clean -u test-init.lua
local server = assert(os.getenv('NORV_LSP'), 'NORV_LSP names the server')
local script = assert(os.getenv('NORV_LSP_SCRIPT'), 'NORV_LSP_SCRIPT names the script')
local transcript_path = assert(os.getenv('NORV_LSP_TRANSCRIPT'), 'NORV_LSP_TRANSCRIPT names the transcript')
local TIMEOUT = 10000

local transcript = assert(io.open(transcript_path, 'w'))
local failures = 0

local function record(text)
  transcript:write(text, '\n')
  transcript:flush()
end

local function check(condition, what)
  record((condition and 'PASS ' or 'FAIL ') .. what)
  if not condition then failures = failures + 1 end
end

local function finish()
  record(failures == 0 and 'ALL PASSED' or (failures .. ' FAILED'))
  transcript:close()
  vim.cmd(failures == 0 and 'qall!' or 'cquit! 1')
end

-- Every step runs protected: an error in the test itself counts as a failure and still ends Neovim.
local function step(name, body)
  local ok, problem = pcall(body)
  if not ok then check(false, name .. ': ' .. tostring(problem)) end
end

-- The server's own words for what the client shows: the published diagnostics and the
-- definition that the jump follows.
for _, method in ipairs({ 'textDocument/publishDiagnostics', 'textDocument/definition' }) do
  local show = vim.lsp.handlers[method]
  vim.lsp.handlers[method] = function(err, result, ctx, config)
    record('<-- ' .. method .. ' ' .. vim.fn.json_encode(result or err or vim.NIL))
    return show(err, result, ctx, config)
  end
end

vim.cmd('edit ' .. vim.fn.fnameescape(script))
local buffer = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'norv-lsp',
  cmd = { server },
  root_dir = vim.fn.fnamemodify(script, ':p:h'),
})
vim.lsp.buf_attach_client(buffer, client_id)
record('server: ' .. server)
record('script: ' .. script)

-- Asks at a place given as the editor shows it (line from 1, column from 0) and records both.
local function request(method, line, column, extra)
  vim.api.nvim_win_set_cursor(0, { line, column })
  local params = vim.lsp.util.make_position_params()
  for key, value in pairs(extra or {}) do params[key] = value end
  record('--> ' .. method .. ' ' .. vim.fn.json_encode(params))
  local replies = vim.lsp.buf_request_sync(buffer, method, params, TIMEOUT) or {}
  local reply = replies[client_id] or {}
  record('<-- ' .. method .. ' ' .. vim.fn.json_encode(reply.result or reply.err or vim.NIL))
  return reply.result
end

step('diagnostics', function()
  vim.wait(TIMEOUT, function() return #vim.diagnostic.get(buffer) >= 2 end, 20)
  local diagnostics = vim.diagnostic.get(buffer)
  table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
  for _, d in ipairs(diagnostics) do
    record(string.format('<-- diagnostic line %d col %d-%d: %s', d.lnum + 1, d.col, d.end_col, d.message))
  end
  check(#diagnostics == 2, 'two diagnostics')
  check(diagnostics[1] and diagnostics[1].lnum == 4 and diagnostics[1].col == 20 and diagnostics[1].end_col == 27
        and diagnostics[1].message == 'Unknown variable.', 'the first is the compiler\'s error on "missing"')
  check(diagnostics[2] and diagnostics[2].lnum == 6 and diagnostics[2].message == 'Wrong assignment type.',
        'the second is the assignment of a number to the string label on line 7')
end)

step('hover', function()
  local result = request('textDocument/hover', 5, 9)  -- on "square" in line 5
  local text = result and result.contents and result.contents.value or ''
  check(text:find('real square(real x)', 1, true) ~= nil, 'hover shows the signature of square')
end)

step('completion', function()
  local result = request('textDocument/completion', 8, 19)  -- after "to_string(tot" in line 8
  local items = result and (result.items or result) or {}
  local found
  for _, item in ipairs(items) do
    if item.label == 'total' then found = item end
  end
  check(found ~= nil and found.detail:find('real', 1, true) ~= nil, 'completion offers the global total with its type')
end)

step('definition', function()
  vim.api.nvim_win_set_cursor(0, { 5, 9 })
  record('--> textDocument/definition (vim.lsp.buf.definition at line 5 col 9)')
  vim.lsp.buf.definition()
  vim.wait(TIMEOUT, function() return vim.api.nvim_win_get_cursor(0)[1] == 1 end, 20)
  local cursor = vim.api.nvim_win_get_cursor(0)
  record(string.format('<-- the cursor moved to line %d col %d', cursor[1], cursor[2]))
  check(cursor[1] == 1 and cursor[2] == 14, 'go-to-definition jumps to the declaration of square')
end)

vim.lsp.stop_client(client_id)
finish()
