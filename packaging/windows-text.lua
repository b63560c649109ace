-- A pandoc filter for the Windows package's plain texts (pandoc -f gfm -t plain --columns=78):
-- what only a Unix reader needs is left out and what only a Windows reader needs is put in,
-- source paths become the names of the files in the zip, tables get columns that fit the page,
-- long lines of code are wrapped, and every character is ASCII.
--
-- In the Markdown sources, HTML comments (which a Markdown viewer does not show) mark them:
--   <!-- unix --> ... <!-- /unix -->   left out, as blocks or within a paragraph or cell
--   <!-- windows: MARKDOWN -->         put in, as blocks or within a paragraph or cell

local kColumns = 78
local kCodeIndent = 4 -- the plain writer indents code blocks by four spaces
local kCellGap = 1 -- the blank between two table columns

-- Source paths and the names under which the zip holds those files.
local kZipNames = {
  { "docs/messages.md", "MESSAGES.TXT" },
  { "docs/READPDR.FMT", "READPDR.FMT" },
  { "docs/pdrchk.1", "PDRCHK.TXT" },
  { "docs/pdrlint.1", "PDRLINT.TXT" },
  { "bench/README.md", "BENCH.TXT" },
  { "examples/README.PDR", "examples\\README.PDR" },
  { "examples/TEMPLATE.PDR", "examples\\TEMPLATE.PDR" },
}

-- ASCII for the characters the sources use; any other becomes <U+XXXX>.
local kAscii = {
  [0x00A0] = " ", [0x00B5] = "u", [0x00D7] = "x", [0x2013] = "-", [0x2014] = "--",
  [0x2018] = "'", [0x2019] = "'", [0x201C] = '"', [0x201D] = '"', [0x2026] = "...",
  [0x2192] = "->",
}

local function ascii(text, keep_marks)
  if not utf8.len(text) then
    return text
  end
  local out = {}
  for _, code in utf8.codes(text) do
    if code < 0x80 then
      out[#out + 1] = utf8.char(code)
    elseif kAscii[code] and not keep_marks then
      out[#out + 1] = kAscii[code]
    else
      out[#out + 1] = string.format("<U+%04X>", code)
    end
  end
  return table.concat(out)
end

local function zip_names(text)
  for _, pair in ipairs(kZipNames) do
    text = text:gsub(pair[1]:gsub("%p", "%%%0"), (pair[2]:gsub("%%", "%%%%")))
  end
  return text
end

local function marker(element)
  if element.format ~= "html" then
    return nil
  end
  local text = element.text
  if text:match("^<!%-%-%s*unix%s*%-%->%s*$") then
    return "unix"
  elseif text:match("^<!%-%-%s*/unix%s*%-%->%s*$") then
    return "/unix"
  end
  local inserted = text:match("^<!%-%-%s*windows:%s*(.-)%s*%-%->%s*$")
  if inserted then
    return "windows", inserted
  end
  return nil
end

-- The elements of a list without what lies between the unix markers, with the Windows texts
-- put in (parsed by `parse`, which gives a list of elements of the same kind).
local function for_windows(elements, raw_type, parse)
  local out = pandoc.List()
  local skipping = false
  for _, element in ipairs(elements) do
    local kind, inserted = nil, nil
    if element.t == raw_type then
      kind, inserted = marker(element)
    end
    if kind == "unix" then
      skipping = true
    elseif kind == "/unix" then
      skipping = false
    elseif not skipping then
      if kind == "windows" then
        out:extend(parse(inserted))
      else
        out:insert(element)
      end
    end
  end
  return out
end

local function parse_blocks(markdown)
  return pandoc.read(markdown, "gfm").blocks
end

local function parse_inlines(markdown)
  local blocks = parse_blocks(markdown)
  if #blocks == 0 then
    return pandoc.List()
  end
  return blocks[1].content
end

local function inline_markers(element)
  element.content = for_windows(element.content, "RawInline", parse_inlines)
  return element
end

-- A code span split at its blanks, so that a table cell can wrap it; runs of blanks are kept.
local function breakable(code)
  local pieces = pandoc.List()
  for blanks, word in code.text:gmatch("( *)([^ ]+)") do
    if #pieces > 0 then
      pieces:insert(pandoc.Space())
      blanks = blanks:sub(2)
    end
    pieces:insert(pandoc.Code(blanks .. word))
  end
  return pieces
end

local function cell_text(blocks)
  return pandoc.utils.stringify(pandoc.Pandoc(blocks))
end

local function longest_word(text)
  local longest = 0
  for word in text:gmatch("[^ ]+") do
    longest = math.max(longest, #word)
  end
  return longest
end

-- Columns as wide as their longest word, the rest of the page shared by how much they hold.
local function column_widths(simple)
  local count = #simple.headers
  local needed, held = {}, {}
  for column = 1, count do
    needed[column] = longest_word(cell_text(simple.headers[column]))
    held[column] = #cell_text(simple.headers[column])
  end
  for _, row in ipairs(simple.rows) do
    for column = 1, count do
      local text = cell_text(row[column])
      needed[column] = math.max(needed[column], longest_word(text))
      held[column] = held[column] + #text
    end
  end
  local spare = kColumns - (count - 1) * kCellGap - 2
  local total_held = 0
  for column = 1, count do
    spare = spare - needed[column]
    held[column] = math.sqrt(held[column]) -- a short column still gets room to read
    total_held = total_held + held[column]
  end
  local widths = {}
  for column = 1, count do
    local share = spare > 0 and math.floor(spare * held[column] / math.max(total_held, 1)) or 0
    widths[column] = (needed[column] + share) / kColumns
  end
  return widths
end

local function fitted_table(table)
  table = pandoc.walk_block(table, { Code = breakable })
  local simple = pandoc.utils.to_simple_table(table)
  simple.widths = column_widths(simple)
  return pandoc.utils.from_simple_table(simple)
end

local function wrapped(line, width)
  local out = {}
  local indent = line:match("^ *") .. "  "
  while #line > width do
    local at = line:sub(1, width):match(".*() ")
    if not at or at <= #indent then
      break
    end
    out[#out + 1] = line:sub(1, at - 1)
    line = indent .. line:sub(at + 1)
  end
  out[#out + 1] = line
  return table.concat(out, "\n")
end

-- The Unix shell's prompt in a sample session, and the prompt of cmd in a folder that holds a
-- description.
local kUnixPrompt = "^%$ "
local kWindowsPrompt = "C:\\DISK1> "

local function wrapped_code(block)
  local lines = {}
  for line in (zip_names(block.text) .. "\n"):gmatch("(.-)\n") do
    line = line:gsub(kUnixPrompt, kWindowsPrompt)
    lines[#lines + 1] = wrapped(ascii(line, true), kColumns - kCodeIndent)
  end
  block.text = table.concat(lines, "\n")
  return block
end

-- A code span too long for a line of prose may break at its blanks, as one in a table does.
local kLongestUnbrokenCode = 30

local function code_span(code)
  code.text = ascii(zip_names(code.text), true)
  if #code.text > kLongestUnbrokenCode then
    return breakable(code)
  end
  return code
end

local function text(str)
  str.text = ascii(zip_names(str.text), false)
  return str
end

local function link_text(link)
  return link.content
end

local function marked_parts(document)
  document.blocks = for_windows(document.blocks, "RawBlock", parse_blocks)
  local marked = pandoc.walk_block(pandoc.Div(document.blocks), {
    Para = inline_markers,
    Plain = inline_markers,
    Header = inline_markers,
  })
  return pandoc.Pandoc(marked.content, document.meta)
end

-- The marked parts first, so that what they put in is made plain as well.
return {
  { Pandoc = marked_parts },
  { Str = text, Code = code_span, Link = link_text, CodeBlock = wrapped_code, Table = fitted_table },
}
