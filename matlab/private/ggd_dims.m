function text = ggd_dims(sz)
% GGD_DIMS  A size vector as text for a message: [2 3 4] gives '2x3x4'.
text = sprintf('x%.15g', sz);
text = text(2:end);
end
