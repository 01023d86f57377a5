// The page around the program (src/web_page.cpp): it passes the lines the
// person enters to the program's reads and shows what the program writes, as
// a terminal in line mode does. What is asked and answered is all the
// program's own.
'use strict';

Module.page = (() => {
  const element = (id) => document.getElementById(id);
  const prompt = element('prompt');
  const entry = element('entry');
  const field = element('field');
  const end_button = element('end');
  const again_button = element('again');
  const status = element('status');
  const log = element('transcript');
  const screen = element('screen');
  const announcements = element('announcements');
  const help = element('field-help');
  const help_during_dialogue = help.textContent;
  const again_help = element('again-help').textContent;
  const encoder = new TextEncoder();

  // The session's transcript: its pieces, in order, and the text after its
  // last line feed, which is the line the field stands on.
  let pieces = [];
  let open_line = '';
  let decoder = new TextDecoder();

  // What has been entered and not read yet, and whether the input has ended.
  let input = [];
  let input_ended = false;
  let wake_reader = null;
  let start_again = null;

  // What has been shown and not drawn yet. Text is drawn once per slice of
  // the program's work rather than per write, as each draw costs a layout,
  // and else in a task of its own: in a frame's callback it would make the
  // frame long.
  let undrawn = '';
  let draw_scheduled = false;
  const draw_turn = new MessageChannel();
  draw_turn.port1.onmessage = draw;

  function show(text) {
    if (text === '') return;
    pieces.push(text);
    undrawn += text;
    if (draw_scheduled) return;
    draw_scheduled = true;
    draw_turn.port2.postMessage(0);
  }

  function draw() {
    draw_scheduled = false;
    if (undrawn === '') return;
    const text = undrawn;
    undrawn = '';
    // Whether the view follows is decided before the text moves the field:
    // the person may have scrolled since the last frame.
    following = in_view(newest().getBoundingClientRect());
    const end = text.lastIndexOf('\n');
    if (end < 0) {
      open_line += text;
    } else {
      finished_lines.append(line_blocks(open_line + text.slice(0, end + 1)));
      open_line = text.slice(end + 1);
    }
    prompt.textContent = open_line;
    if (following) bring_newest_into_view();
  }

  // Finished lines go in blocks, which the browser lays out only while they
  // are near the view, at a cost for each block in every frame. The lines
  // that may be in view go in small blocks, laid out quickly; those above
  // them, which a long paste scrolls past unseen, in large ones. A block
  // out of view takes the height its lines would, wrapped at the screen's
  // width, so that the scroll bar tells the length of the session; once
  // drawn, it keeps the height it had ('auto').
  const lines_per_block = 32;
  // The blocks stand in a box of their own before the open line: beside
  // it, as the open line's neighbours, each one added would have the
  // browser lay out all of them again.
  const finished_lines = document.createElement('div');
  log.insertBefore(finished_lines, prompt);
  const lines_per_large_block = 512;
  let columns = 80;
  let column_width = 0;

  function rows_of(length) {
    return Math.max(1, Math.ceil(length / columns));
  }

  // Takes text that ends in a line feed. The lines are found by their ends
  // rather than split apart, which would make a string of each.
  function line_blocks(text) {
    const ends = [];
    for (let end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', end + 1)) ends.push(end);
    const rows_of_line = (i) => rows_of(ends[i] - (i === 0 ? 0 : ends[i - 1] + 1));
    // Four views' worth of rows from the end go in small blocks: browsers
    // lay out blocks that are within a view or more of the view, too.
    const rows_in_view = innerHeight / (1.4 * parseFloat(getComputedStyle(log).fontSize));
    let small_from = ends.length;
    for (let rows = 0; small_from > 0 && rows < 4 * rows_in_view;) rows += rows_of_line(--small_from);
    const blocks = document.createDocumentFragment();
    const add = (from, to) => {
      let rows = 0;
      for (let i = from; i < to; ++i) rows += rows_of_line(i);
      const block = document.createElement('span');
      block.className = 'lines';
      block.style.containIntrinsicSize = `auto ${rows * 1.4}em`;
      block.textContent = text.slice(from === 0 ? 0 : ends[from - 1] + 1, ends[to - 1] + 1);
      blocks.append(block);
    };
    for (let first = 0; first < small_from; first += lines_per_large_block) {
      add(first, Math.min(first + lines_per_large_block, small_from));
    }
    for (let first = small_from; first < ends.length; first += lines_per_block) {
      add(first, Math.min(first + lines_per_block, ends.length));
    }
    return blocks;
  }

  // A terminal follows new output while its view is at the newest line, and
  // leaves the view where it is while the person has scrolled away to read.
  // Following, the view's bottom edge is kept at the field's, so that as
  // much as fits of the output before it is in view too, also when blocks
  // take their drawn height.
  let following = true;

  function newest() {
    return entry.hidden ? again_button : field;
  }

  function in_view(box) {
    return box.bottom > 0 && box.top < innerHeight;
  }

  function bring_newest_into_view() {
    const box = newest().getBoundingClientRect();
    if (box.height === 0) return;
    // Room for the focus ring, which stands 4 pixels off the field.
    const below = box.bottom + 6 - innerHeight;
    if (below > 0 || box.top < 0) window.scrollBy(0, below);
  }

  addEventListener('scroll', () => {
    following = in_view(newest().getBoundingClientRect());
  }, { passive: true });

  new ResizeObserver((entries) => {
    const width = entries[entries.length - 1].contentRect.width;
    if (column_width > 0) columns = Math.max(1, Math.floor(width / column_width));
    if (following) bring_newest_into_view();
  }).observe(screen);

  // The width of one character of the screen's font, for the wrapping of
  // lines not yet drawn.
  function measure_columns() {
    // Beside the transcript, not in it, where a screen reader would tell it.
    const probe = document.createElement('span');
    probe.setAttribute('aria-hidden', 'true');
    probe.textContent = '0'.repeat(100);
    screen.append(probe);
    column_width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    if (column_width > 0) {
      const style = getComputedStyle(screen);
      const width = screen.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      columns = Math.max(1, Math.floor(width / column_width));
    }
  }

  // The transcript is marked busy from the moment the program has input to
  // work on until it waits for more, as it is being changed meanwhile.
  function set_busy(busy) {
    log.setAttribute('aria-busy', String(busy));
  }

  // What a screen reader says. The transcript is not a live region: read
  // from there, the echo of each line came again before the answer, and of
  // two changes that reached it together one could be dropped. Instead, all
  // the program wrote since it last waited for input is said once, as one
  // new element of a live region of its own, when it waits again or when the
  // dialogue ends.
  let unannounced = '';

  // A screen reader takes a page in once it has loaded, and says nothing
  // that a live region said before: the first prompt is said a moment after,
  // once it has told of the page and the field.
  let taken_in = false;
  addEventListener('load', () => setTimeout(() => {
    taken_in = true;
    announce();
  }, 1500), { once: true });

  function note_for_speech(text) {
    unannounced += text;
  }

  function announce() {
    if (unannounced === '' || !taken_in) return;
    // A screen reader says what is added, and not what goes: the elements
    // already said go as the next one comes.
    while (announcements.childElementCount > 1) announcements.firstElementChild.remove();
    const said = document.createElement('div');
    said.textContent = unannounced;
    announcements.append(said);
    unannounced = '';
  }

  // A screen reader stops speaking when the focus moves, and can drop what
  // it was about to say: the focus leaves the field only once the farewell
  // has had time to be said, at about 12 characters a second.
  let farewell_timer = null;

  function after_farewell_said(then) {
    // Until then the field stays, but takes no more input.
    input_ended = true;
    const time = Math.min(600 + 80 * unannounced.length, 10000);
    announce();
    farewell_timer = setTimeout(() => {
      help.textContent = again_help;
      then();
    }, time);
  }

  function forget_what_was_said() {
    // Start again may be pressed before the farewell's time is up.
    clearTimeout(farewell_timer);
    unannounced = '';
    announcements.replaceChildren();
    help.textContent = help_during_dialogue;
  }

  // Echoes text, as a terminal does as it is typed, and queues it for the
  // program.
  function enter(text) {
    if (text === '' || input_ended) return;
    show(text);
    input.push(encoder.encode(text));
    set_busy(true);
    wake();
  }

  function end_input() {
    input_ended = true;
    set_busy(true);
    wake();
  }

  function wake() {
    if (wake_reader === null) return;
    const resolve = wake_reader;
    wake_reader = null;
    resolve();
  }

  // A long paste takes many reads. The program works on it in slices of
  // about slice_ms, and between them the page draws and takes keys; a
  // read gives the program at most read_size bytes, so that no single read
  // makes a slice long.
  const slice_ms = 8;
  const read_size = 1024;
  let slice_start = 0;
  const turn = new MessageChannel();
  let next_turn = null;
  turn.port1.onmessage = () => next_turn();

  // A message, unlike a timeout, is not held back by the browser.
  function new_turn() {
    return new Promise((resolve) => {
      next_turn = resolve;
      turn.port2.postMessage(0);
    });
  }

  async function read(data, size) {
    if (input.length === 0 && !input_ended) {
      draw();
      announce();
      set_busy(false);
      await new Promise((resolve) => { wake_reader = resolve; });
      // What woke the program, a key or a paste, has had its task: the
      // program starts on its input in one of its own.
      await new_turn();
      slice_start = performance.now();
    } else if (performance.now() - slice_start >= slice_ms) {
      draw();
      await new_turn();
      slice_start = performance.now();
    }
    size = Math.min(size, read_size);
    let count = 0;
    while (count < size && input.length > 0) {
      const bytes = input[0];
      const n = Math.min(size - count, bytes.length);
      HEAPU8.set(bytes.subarray(0, n), data + count);
      count += n;
      if (n === bytes.length) input.shift();
      else input[0] = bytes.subarray(n);
    }
    return count;
  }

  function write(data, size) {
    const text = decoder.decode(HEAPU8.subarray(data, data + size), { stream: true });
    show(text);
    note_for_speech(text);
  }

  function wait_for_new_session() {
    draw();
    // Start again is there at once for whoever sees it; the focus goes to
    // it once the farewell has been said.
    end_button.hidden = true;
    again_button.hidden = false;
    after_farewell_said(() => {
      entry.hidden = true;
      again_button.focus();
      set_busy(false);
    });
    return new Promise((resolve) => { start_again = resolve; });
  }

  function new_session() {
    finished_lines.replaceChildren();
    forget_what_was_said();
    prompt.textContent = '';
    status.textContent = '';
    pieces = [];
    undrawn = '';
    open_line = '';
    decoder = new TextDecoder();
    input = [];
    input_ended = false;
    set_field('');
    entry.hidden = false;
    end_button.hidden = false;
    again_button.hidden = true;
    set_busy(true);
    field.focus();
    start_again();
  }

  function transcript() {
    return pieces.join('');
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(transcript());
      status.textContent = 'Transcript copied.';
    } catch {
      // Without clipboard access, the text is selected for the person to
      // copy.
      getSelection().selectAllChildren(element('transcript'));
      status.textContent = 'Transcript selected: copy it with Ctrl-C.';
    }
  }

  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([transcript()], { type: 'text/plain' }));
    link.download = 'temperature-calculator-session.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href));
  }

  // The field is as wide as what it holds, and no narrower than 16
  // characters, up to the screen's width.
  function set_field(text, caret = text.length) {
    field.value = text;
    field.setSelectionRange(caret, caret);
    fit_field();
  }

  function fit_field() {
    field.style.width = `${Math.max(16, [...field.value].length + 1)}ch`;
  }

  // Earlier entries, oldest first, which Up and Down bring back as a
  // shell's line editing does; recalled is the one in the field, and draft
  // the line that was being typed before.
  const history = [];
  const history_size = 1000;
  let recalled = 0;
  let draft = '';

  function remember(line) {
    if (line !== '' && line !== history[history.length - 1]) {
      history.push(line);
      // Trimmed now and then, not at each entry: a paste may bring many.
      if (history.length > 2 * history_size) history.splice(0, history.length - history_size);
    }
    recalled = history.length;
  }

  function recall(step) {
    const to = recalled + step;
    if (to < 0 || to > history.length) return;
    if (recalled === history.length) draft = field.value;
    recalled = to;
    set_field(to === history.length ? draft : history[to]);
  }

  entry.addEventListener('submit', (event) => {
    event.preventDefault();
    const line = field.value;
    remember(line);
    set_field('');
    enter(line + '\n');
  });

  field.addEventListener('input', fit_field);

  field.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    recall(event.key === 'ArrowUp' ? -1 : 1);
  });

  // Ctrl-D at a terminal hands over the line typed so far without a line
  // feed, and on an empty line ends the input. It works wherever the focus
  // is, as the End input button declares, and by the key's place as well as
  // its letter, so that a layout without a Latin d has it too.
  function is_end_of_input_key(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return false;
    return event.code === 'KeyD' || event.key.toLowerCase() === 'd';
  }

  // What keeps its own keys and clicks.
  const controls = 'button, a, input, textarea, select, label';

  document.addEventListener('keydown', (event) => {
    if (entry.hidden) return;
    if (is_end_of_input_key(event)) {
      event.preventDefault();
      const line = field.value;
      set_field('');
      if (line === '') end_input();
      else enter(line);
      return;
    }
    // A character typed while nothing that takes keys has the focus goes to
    // the field rather than nowhere.
    const typing = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    const focused = document.activeElement;
    if (typing && !(focused && focused.matches(controls))) field.focus();
  });

  // A click or tap anywhere gives the keys back to the field, but for one
  // that ends a selection, which the person means to copy, and one on a
  // control, which keeps its own.
  document.addEventListener('click', (event) => {
    if (entry.hidden || event.target.closest(controls)) return;
    if (!getSelection().isCollapsed && getSelection().toString() !== '') return;
    field.focus({ preventScroll: true });
  });

  // A text field drops the line breaks of a paste; a terminal takes every
  // line, and keeps the last, unfinished one for editing.
  field.addEventListener('paste', (event) => {
    const text = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const after = field.value.slice(field.selectionEnd);
    const lines = (field.value.slice(0, field.selectionStart) + text).split(/\r\n|\r|\n/);
    const last = lines.pop();
    set_field(last + after, last.length);
    for (const line of lines.slice(-history_size)) remember(line);
    enter(`${lines.join('\n')}\n`);
  });

  end_button.addEventListener('click', () => {
    enter(field.value);
    set_field('');
    end_input();
  });
  again_button.addEventListener('click', new_session);
  element('copy').addEventListener('click', copy);
  element('save').addEventListener('click', save);
  measure_columns();
  field.focus();
  Module.onAbort = (what) => {
    status.textContent = 'The program stopped: ' + what;
  };

  return { read, write, wait_for_new_session };
})();
